#pragma once

#include <QObject>
#include <QVariantList>

namespace kestrow {

class CoreLoop;
class PickingFeature;

// The picking flow for views: `filePicker.pick(option)` from an option tile or the add-file dialog,
// `filePicker.paste()` from the paste shortcut. Options are FilePickerOption values by number
// (file 0, folder 1, photo 2, video 3, text 4, app 5, clipboard 6, record 7).
class FilePickerBridge : public QObject {
  Q_OBJECT
  // This build's option list: each {option, label (text key), icon (picture URL)}.
  Q_PROPERTY(QVariantList options READ options CONSTANT)

 public:
  FilePickerBridge(CoreLoop& loop, PickingFeature& picking, QObject* parent = nullptr)
      : QObject(parent), _loop(loop), _picking(picking) {}

  QVariantList options() const;

  Q_INVOKABLE void pick(int option);
  // The clipboard's files, text or image join the selection, then the send tab shows.
  Q_INVOKABLE void paste();

 private:
  CoreLoop& _loop;
  PickingFeature& _picking;
};

}  // namespace kestrow
