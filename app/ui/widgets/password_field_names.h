#pragma once

namespace kestrow {

// Gives screen readers the name of a text field that hides what is typed (a PIN in password echo).
// Qt Quick reads such a field's Accessible.name as empty while it is in password mode, so a reader
// says only "password field". A field that declares a string property `readerName` (its name again,
// beside Accessible.name) is read by that name while it hides its text; it stays a password field,
// and what is typed is never its name. Every other item keeps Qt's own accessible interface.
// Installed once, after a view has imported QtQuick (which puts in Qt Quick's own interfaces: Qt
// asks the factory put in last first) and before a password field is made.
void namePasswordFields();

}  // namespace kestrow
