#include "window_driver.h"

#include "controls.h"
#include "keyboard_audit.h"
#include "reader_audit.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>
#include <cstdio>
#include <functional>

namespace kestrow {
namespace {

QJsonObject failure(const QString& why) {
  return {{"ok", false}, {"error", why}};
}

void collect(QObject* object, const QString& name, QList<QObject*>& out, QSet<QObject*>& seen) {
  if (!object || seen.contains(object)) return;
  seen.insert(object);
  if (object->objectName() == name) out.push_back(object);
  if (auto* item = asItem(object)) {
    for (auto* child : item->childItems()) collect(child, name, out, seen);
  }
  for (auto* child : object->children()) collect(child, name, out, seen);
  if (auto* frame = popupFrame(object)) collect(frame, name, out, seen);
}

// Of several controls with one name, the one a person sees, and of those the one drawn last.
QObject* pick(const QList<QObject*>& matches) {
  for (auto it = matches.rbegin(); it != matches.rend(); ++it)
    if (shown(*it)) return *it;
  return matches.isEmpty() ? nullptr : matches.back();
}

}  // namespace

WindowDriver* WindowDriver::listen(QQuickWindow* window, const QString& path) {
  QLocalServer::removeServer(path);
  auto server = std::make_unique<QLocalServer>();
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) {
    std::fprintf(stderr, "The window driver cannot listen on %s: %s\n", qPrintable(path),
                 qPrintable(server->errorString()));
    return nullptr;
  }
  return new WindowDriver(window, std::move(server));
}

WindowDriver::WindowDriver(QQuickWindow* window, std::unique_ptr<QLocalServer> server)
    : QObject(window), _window(window), _server(std::move(server)) {
  connect(_server.get(), &QLocalServer::newConnection, this, &WindowDriver::accept);
}

WindowDriver::~WindowDriver() = default;

void WindowDriver::accept() {
  while (auto* socket = _server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  }
}

void WindowDriver::readFrom(QLocalSocket* socket) {
  while (socket->canReadLine()) {
    const auto line = socket->readLine();
    QJsonParseError error{};
    const auto request = QJsonDocument::fromJson(line, &error);
    const auto answer =
        request.isObject() ? handle(request.object()) : failure("not a JSON object: " + error.errorString());
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
  }
}

QJsonObject WindowDriver::handle(const QJsonObject& request) {
  if (!_window) return failure("the window is gone");
  const auto op = request.value("op").toString();
  const auto name = request.value("name").toString();
  if (op == "find") return describe(name);
  if (op == "click") return click(name);
  if (op == "clickLink") return clickLink(name, request.value("link").toString());
  if (op == "wheel") return wheel(name, request.value("dy").toInt(-120));
  if (op == "type") return type(request.value("text").toString());
  if (op == "dragText") return dragText(name, request.value("from").toInt(), request.value("to").toInt());
  if (op == "chooseFile") return chooseFile(request.value("path").toString());
  if (op == "fileDialog") return {{"ok", true}, {"shown", openFileDialog() != nullptr}};
  if (op == "key") return key(request.value("key").toString());
  if (op == "drawn") return drawn(name);
  if (op == "ink") return ink(name);
  if (op == "names") return names();
  if (op == "unnamed") return unnamed();
  if (op == "plainButtons") return plainButtons();
  if (op == "keyboard") return auditKeyboard(*_window);
  if (op == "focused") return focusedControl(*_window);
  if (op == "reader") {
    QStringList texts;
    for (const auto& text : request.value("texts").toArray()) texts.push_back(text.toString());
    QList<ControlText> controlTexts;
    for (const auto& entry : request.value("controls").toArray()) {
      const auto path = entry.toObject().value("name").toString();
      controlTexts.push_back({path, findItem(path), entry.toObject().value("text").toString()});
    }
    return auditReader(*_window, texts, controlTexts);
  }
  if (op == "press") {
    QObject* object = nullptr;
    auto* item = findItem(name, &object);
    if (item && !shown(object)) return failure(name + " is not shown");
    return pressForReader(item, name);
  }
  if (op == "idle") return {{"ok", true}, {"idle", idle()}};
  if (op == "clipboard") return {{"ok", true}, {"text", QGuiApplication::clipboard()->text()}};
  // What another program copies: the desktop's clipboard, which a person then pastes here.
  if (op == "copy") {
    QGuiApplication::clipboard()->setText(request.value("text").toString());
    return {{"ok", true}};
  }
  // A picture copied in another program: its encoded bytes under their type, as image viewers offer it.
  if (op == "copyImage") {
    QFile file(request.value("file").toString());
    if (!file.open(QIODevice::ReadOnly)) return failure("cannot read " + file.fileName());
    auto* mime = new QMimeData;
    mime->setData(request.value("type").toString(), file.readAll());
    QGuiApplication::clipboard()->setMimeData(mime);
    return {{"ok", true}};
  }
  // What the desktop does to the window: the title bar's minimise, and the task bar bringing it back.
  if (op == "minimize") {
    _window->showMinimized();
    return {{"ok", true}};
  }
  if (op == "restore") {
    _window->showNormal();
    return {{"ok", true}};
  }
  if (op == "shot") {
    const auto file = request.value("file").toString();
    const bool saved = _window->grabWindow().save(file, "PNG");
    return saved ? QJsonObject{{"ok", true}} : failure("could not write " + file);
  }
  return failure("unknown op " + op);
}

// Each segment of the path is looked for inside the control the previous one found.
QQuickItem* WindowDriver::findItem(const QString& path, QObject** found) {
  QObject* scope = _window->contentItem();
  for (const auto& segment : path.split('/', Qt::SkipEmptyParts)) {
    QList<QObject*> matches;
    QSet<QObject*> seen{scope};
    if (auto* item = asItem(scope)) {
      for (auto* child : item->childItems()) collect(child, segment, matches, seen);
    }
    for (auto* child : scope->children()) collect(child, segment, matches, seen);
    if (auto* frame = popupFrame(scope)) collect(frame, segment, matches, seen);
    scope = pick(matches);
    if (!scope) break;
  }
  if (found) *found = scope;
  if (!scope) return nullptr;
  if (auto* item = asItem(scope)) return item;
  return popupFrame(scope);
}

QJsonObject WindowDriver::describe(const QString& path) {
  QObject* object = nullptr;
  auto* item = findItem(path, &object);
  if (!object) return {{"ok", true}, {"found", false}};
  QJsonObject out{
      {"ok", true},
      {"found", true},
      {"visible", shown(object)},
      {"enabled", object->property("enabled").isValid() ? object->property("enabled").toBool() : true},
      {"text", textOf(object)}};
  // What a picture shows: the address it was given.
  if (const auto source = object->property("source"); source.isValid() && source.canConvert<QUrl>())
    out["source"] = source.toUrl().toString();
  if (const auto checked = object->property("checked"); checked.isValid()) out["checked"] = checked.toBool();
  // A page stack in a transition moves what it shows.
  if (const auto busy = object->property("busy"); busy.isValid()) out["busy"] = busy.toBool();
  if (const auto moving = object->property("moving"); moving.isValid()) out["moving"] = moving.toBool();
  if (item) {
    out["name"] = accessibleName(item);
    const auto rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    out["x"] = rect.x();
    out["y"] = rect.y();
    out["w"] = rect.width();
    out["h"] = rect.height();
  }
  return out;
}

QJsonObject WindowDriver::click(const QString& path) {
  QObject* object = nullptr;
  auto* item = findItem(path, &object);
  if (!item) return failure("no control named " + path);
  if (!shown(object)) return failure(path + " is not shown");
  if (!item->isEnabled()) return failure(path + " is disabled");
  const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
  if (!QRect(QPoint(0, 0), _window->size()).contains(centre)) return failure(path + " is outside the window");
  _window->requestActivate();
  QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, centre);
  return {{"ok", true}};
}

// A link inside a text is pressed where it is drawn: the text's own hit test (linkAt) finds a point of
// it, which is then clicked like any other control.
QJsonObject WindowDriver::clickLink(const QString& path, const QString& link) {
  QObject* object = nullptr;
  auto* item = findItem(path, &object);
  if (!item) return failure("no control named " + path);
  if (!shown(object)) return failure(path + " is not shown");
  const QRect inside(QPoint(0, 0), _window->size());
  for (qreal y = 1; y < item->height(); y += 2) {
    for (qreal x = 1; x < item->width(); x += 2) {
      QString found;
      if (!QMetaObject::invokeMethod(item, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x),
                                     Q_ARG(qreal, y)))
        return failure(path + " is no text that can hold links");
      if (found.isEmpty() || (!link.isEmpty() && found != link)) continue;
      const auto point = item->mapToScene(QPointF(x, y)).toPoint();
      if (!inside.contains(point)) continue;
      _window->requestActivate();
      QTest::mouseClick(_window, Qt::LeftButton, Qt::NoModifier, point);
      return {{"ok", true}};
    }
  }
  return failure(path + " shows no link " + link + " inside the window");
}

QJsonObject WindowDriver::drawn(const QString& path) {
  QObject* object = nullptr;
  auto* item = findItem(path, &object);
  if (!item) return failure("no control named " + path);
  const auto text = drawnText(item);
  if (text.isNull()) return failure(path + " draws no plain or styled text");
  return {{"ok", true}, {"text", text}};
}

// Where in its box a control draws: the pixels of the window's picture there that differ from the
// box's most common colour, its background.
QJsonObject WindowDriver::ink(const QString& path) {
  QObject* object = nullptr;
  auto* item = findItem(path, &object);
  if (!item) return failure("no control named " + path);
  if (!shown(object)) return failure(path + " is not shown");
  const QImage picture = _window->grabWindow();
  const qreal scale = picture.devicePixelRatio();
  const QRect box =
      QRectF(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).topLeft() * scale,
             QSizeF(item->width(), item->height()) * scale)
          .toRect()
          .intersected(picture.rect());
  QHash<QRgb, int> colours;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x) ++colours[picture.pixel(x, y)];
  QRgb background = 0;
  int most = -1;
  for (auto it = colours.begin(); it != colours.end(); ++it)
    if (it.value() > most) {
      background = it.key();
      most = it.value();
    }
  QRect inked;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x)
      if (picture.pixel(x, y) != background) inked |= QRect(x, y, 1, 1);
  if (inked.isEmpty()) return {{"ok", true}, {"found", false}};
  return {{"ok", true},
          {"found", true},
          {"x", inked.x() / scale},
          {"y", inked.y() / scale},
          {"w", inked.width() / scale},
          {"h", inked.height() / scale}};
}

QJsonObject WindowDriver::wheel(const QString& path, int dy) {
  auto* item = findItem(path);
  if (!item) return failure("no control named " + path);
  const auto centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QWheelEvent event(centre, _window->mapToGlobal(centre), QPoint(0, dy), QPoint(0, dy), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // A list turns its wheel steps into a scroll by the time between them: steps that all carry the
  // same time never move it.
  static const QElapsedTimer started = [] {
    QElapsedTimer timer;
    timer.start();
    return timer;
  }();
  event.setTimestamp(static_cast<ulong>(started.elapsed()) + 1);
  QGuiApplication::sendEvent(_window, &event);
  return {{"ok", true}};
}

QJsonObject WindowDriver::type(const QString& text) {
  _window->requestActivate();
  for (const auto c : text) {
    // Printable ASCII characters are their own key codes (letters as capitals).
    const auto key = c == '\n'                                ? Qt::Key_Return
                     : c.unicode() >= 32 && c.unicode() < 127 ? Qt::Key(c.toUpper().unicode())
                                                              : Qt::Key_unknown;
    QTest::sendKeyEvent(QTest::Click, _window, key, c == '\n' ? QString("\r") : QString(c), Qt::NoModifier);
  }
  return {{"ok", true}};
}

// The mouse pressed on one character of a text and dragged along its line to another, as a person
// selects part of a text; each end is the character's place as the text lays it out.
QJsonObject WindowDriver::dragText(const QString& path, int from, int to) {
  QObject* object = nullptr;
  auto* item = findItem(path, &object);
  if (!item) return failure("no control named " + path);
  if (!shown(object)) return failure(path + " is not shown");
  QPoint ends[2];
  const int positions[2] = {from, to};
  for (int i = 0; i < 2; ++i) {
    QRectF rect;
    if (!QMetaObject::invokeMethod(item, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                   Q_ARG(int, positions[i])))
      return failure(path + " is no text that lays out its characters");
    ends[i] = item->mapToScene(QPointF(rect.x() + 1, rect.y() + rect.height() / 2)).toPoint();
    if (!QRect(QPoint(0, 0), _window->size()).contains(ends[i]))
      return failure(path + " has that character outside the window");
  }
  _window->requestActivate();
  QTest::mousePress(_window, Qt::LeftButton, Qt::NoModifier, ends[0]);
  constexpr int steps = 8;
  for (int step = 1; step <= steps; ++step) {
    QTest::mouseMove(_window, ends[0] + (ends[1] - ends[0]) * step / steps, 10);
  }
  QTest::mouseRelease(_window, Qt::LeftButton, Qt::NoModifier, ends[1]);
  return {{"ok", true}};
}

QFileDialog* WindowDriver::openFileDialog() {
  for (auto* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
  }
  return nullptr;
}

// The desktop's file dialog that the program opened, answered as a person answers it: the path typed
// into its name field and Enter pressed there.
QJsonObject WindowDriver::chooseFile(const QString& path) {
  QFileDialog* dialog = openFileDialog();
  if (!dialog) return {{"ok", true}, {"shown", false}};
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!field) return failure("the file dialog has no name field");
  dialog->activateWindow();
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, path);
  QTest::keyClick(field, Qt::Key_Return);
  // Enter closes the completer's list of names first when it is open.
  if (dialog->isVisible()) QTest::keyClick(field, Qt::Key_Return);
  return {{"ok", true}, {"shown", true}};
}

QJsonObject WindowDriver::key(const QString& sequence) {
  const QKeySequence keys(sequence);
  if (keys.isEmpty()) return failure("not a key: " + sequence);
  _window->requestActivate();
  QTest::keySequence(_window, keys);
  return {{"ok", true}};
}

// Nothing moves that a click could miss: no page stack in a transition, no popup opening or closing
// (a closing modal popup still takes the clicks meant for what lies below it).
bool WindowDriver::idle() {
  bool still = true;
  QSet<QObject*> seen;
  std::function<void(QObject*)> visit = [&](QObject* object) {
    if (!still || !object || seen.contains(object)) return;
    seen.insert(object);
    if (object->property("busy").toBool()) still = false;
    const auto opened = object->property("opened");
    if (opened.isValid() && !asItem(object) && object->property("visible").toBool() && !opened.toBool())
      still = false;
    if (auto* item = asItem(object)) {
      for (auto* child : item->childItems()) visit(child);
    }
    for (auto* child : object->children()) visit(child);
  };
  visit(_window->contentItem());
  return still;
}

// Every object of the window once, the popups' frames included, in the order a person reads them.
void WindowDriver::walk(const std::function<void(QObject*)>& each) {
  QSet<QObject*> seen;
  std::function<void(QObject*)> visit = [&](QObject* object) {
    if (!object || seen.contains(object)) return;
    seen.insert(object);
    each(object);
    if (auto* item = asItem(object)) {
      for (auto* child : item->childItems()) visit(child);
    }
    for (auto* child : object->children()) visit(child);
    if (auto* frame = popupFrame(object)) visit(frame);
  };
  visit(_window->contentItem());
}

// Every named control that is shown, with its text: what a test may look for.
QJsonObject WindowDriver::names() {
  QJsonArray list;
  walk([&](QObject* object) {
    if (!object->objectName().isEmpty() && shown(object))
      list.push_back(object->objectName() + (textOf(object).isEmpty() ? "" : " = " + textOf(object)));
  });
  return {{"ok", true}, {"names", list}};
}

// The shown controls a screen reader could only call by a symbol or by nothing.
QJsonObject WindowDriver::unnamed() {
  QJsonArray list;
  walk([&](QObject* object) {
    auto* item = asItem(object);
    if (item && shown(item) && pressable(item) && !hasWords(spokenName(item))) {
      const auto label = item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className())
                                                      : item->objectName();
      list.push_back(label + " \"" + spokenName(item) + "\"");
    }
  });
  return {{"ok", true}, {"names", list}};
}

// The shown buttons that the toolkit's style draws, not the application.
QJsonObject WindowDriver::plainButtons() {
  QJsonArray list;
  walk([&](QObject* object) {
    auto* item = asItem(object);
    if (item && shown(item) && drawnByTheStyle(item))
      list.push_back(item->objectName().isEmpty() ? textOf(item) : item->objectName());
  });
  return {{"ok", true}, {"names", list}};
}

}  // namespace kestrow
