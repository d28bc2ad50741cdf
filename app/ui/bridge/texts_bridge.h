#pragma once

#include <QObject>
#include <functional>

namespace kestrow {

// The texts of the current locale for QML: `texts.t("general.settings")`. Bindings that read `t`
// re-evaluate when the locale changes, because they also depend on `revision`.
class TextsBridge : public QObject {
  Q_OBJECT
  Q_PROPERTY(int revision READ revision NOTIFY changed)

 public:
  using Lookup = std::function<QString(const QString& key)>;

  explicit TextsBridge(Lookup lookup, QObject* parent = nullptr)
      : QObject(parent), _lookup(std::move(lookup)) {}

  int revision() const { return _revision; }
  void setLookup(Lookup lookup) {
    _lookup = std::move(lookup);
    ++_revision;
    emit changed();
  }

  Q_INVOKABLE QString t(const QString& key) const { return _lookup ? _lookup(key) : key; }
  // For the few texts laid out with links: peer or table text must never become markup.
  Q_INVOKABLE QString escape(const QString& text) const { return text.toHtmlEscaped(); }

 signals:
  void changed();

 private:
  Lookup _lookup;
  int _revision = 0;
};

}  // namespace kestrow
