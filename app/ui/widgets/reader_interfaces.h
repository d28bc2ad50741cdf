#pragma once

namespace kestrow {

// What screen readers are told of the items of the window, where Qt Quick's own interface tells them
// wrongly. Each item keeps Qt Quick's interface (role, actions, value, text, children), with these
// corrections:
// - names and descriptions come without the characters that only lay a line out (direction marks,
//   embeddings, overrides, isolates: U+200E, U+200F, U+061C, U+202A to U+202E, U+2066 to U+2069).
//   A mirrored page wraps an English fallback or a value in them so that it reads in its order on
//   the screen; read aloud they mean nothing, and readers spell them or stop at them. The links
//   inside a text, its children, are read so too.
// - a link inside a text has its place where it is drawn: in a right-to-left line Qt Quick measures
//   it from its end to its start, a rectangle of negative width, which readers take for no place.
// - Press on a button presses it as a click does (a checkable one takes its next state), unless the
//   item has a press handler of its own (Accessible.onPressAction); Qt Quick did nothing there.
// - a scroll bar or indicator whose handle and track are faded out (nothing is being scrolled, or
//   there is nothing to scroll) is invisible: the style keeps the bar itself visible and only fades
//   what it draws.
// - a text field that hides what is typed (a PIN in password echo) is read by its string property
//   `readerName` (its name again, beside Accessible.name): Qt Quick reads such a field's name as empty
//   while it is in password mode, so a reader said only "password field". It stays a password field,
//   and what is typed is never its name.
// Installed once, after a view has imported QtQuick (which puts in Qt Quick's own interfaces: Qt
// asks the factory put in last first) and before a reader asks for any item.
void installReaderInterfaces();

}  // namespace kestrow
