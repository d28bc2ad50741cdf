#include "bridge/variant_json.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QJSEngine>
#include <QUrl>
#include <optional>
#include <vector>

#include "bridge/navigator.h"
#include "bridge/route_table.h"
#include "bridge/ui_port_impl.h"

namespace kestrow {
namespace {

using Json = nlohmann::json;

// Takes a value from JS exactly as a view hands one to C++: through a QVariant parameter of an
// invokable method, which is how Navigator::answerDialog receives every dialog's answer.
class Receiver : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void take(const QVariant& value) { taken = value; }
  QVariant taken;
};

class FromQml : public ::testing::Test {
 protected:
  FromQml() { engine.globalObject().setProperty("receiver", expose(&receiver)); }
  ~FromQml() override { engine.globalObject().deleteProperty("receiver"); }

  // Scripts may call the object; it stays ours.
  QJSValue expose(QObject* object) {
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return engine.newQObject(object);
  }

  // The value of `expression` as C++ receives it from JS.
  QVariant passed(const QString& expression) {
    const auto result = engine.evaluate("receiver.take(" + expression + ")");
    EXPECT_FALSE(result.isError()) << result.toString().toStdString();
    return receiver.taken;
  }

  Receiver receiver;
  QJSEngine engine;
};

struct Case {
  const char* js;
  const char* json;
};

// Every kind of value a view answers with. Undefined goes as JSON.stringify has it: left out of an
// object, null in an array and alone.
const std::vector<Case> kinds = {
    {R"({"id1": "a.txt", "id2": "b/c.txt"})", R"({"id1":"a.txt","id2":"b/c.txt"})"},
    {"({})", "{}"},
    {"[]", "[]"},
    {R"([1, "x", null, true])", R"([1,"x",null,true])"},
    {"null", "null"},
    {"undefined", "null"},
    {"3", "3"},
    {"-7", "-7"},
    {"2.5", "2.5"},
    {"9007199254740991", "9007199254740991"},
    {"1e300", "1e+300"},
    {R"("text")", R"("text")"},
    {R"("")", R"("")"},
    {"true", "true"},
    {"false", "false"},
    {R"({"files": {"id1": "a.txt"}, "list": [[1], {"k": null}], "gone": undefined})",
     R"({"files":{"id1":"a.txt"},"list":[[1],{"k":null}]})"},
    {"[undefined, 1]", "[null,1]"},
    {R"({"a": {"b": {"c": {"d": [0.5, "deep"]}}}})", R"({"a":{"b":{"c":{"d":[0.5,"deep"]}}}})"},
    {R"("ünïcödé ✓")", R"("ünïcödé ✓")"},
};

TEST_F(FromQml, every_kind_of_value_a_view_answers_with_keeps_its_type) {
  for (const auto& c : kinds) {
    // Compared as text: 3 and 3.0 are equal JSON values, but a record's integer field reads only one.
    const auto expected = Json::parse(c.json).dump();
    EXPECT_EQ(fromVariant(passed(c.js)).dump(), expected) << c.js;
    // The same value held as a QJSValue, as a JS value stored in a var property reaches C++.
    EXPECT_EQ(fromVariant(QVariant::fromValue(engine.evaluate("(" + QString(c.js) + ")"))).dump(), expected)
        << c.js;
  }
}

TEST_F(FromQml, a_value_without_a_json_form_is_refused_not_made_null) {
  for (const char* js : {"(function () {})", "NaN", "Infinity", "receiver",
                         "(function () { const a = {}; "
                         "a.self = a; return a })()",
                         "[receiver]", R"({"ok": 1, "bad": function () {}})"}) {
    EXPECT_THROW(fromVariant(passed(js)), UnconvertibleValue) << js;
  }
}

TEST(FromCpp, what_view_models_answer_with_keeps_its_type) {
  const QVariantMap files{{"id1", "a.txt"}, {"id2", QVariantList{1, 2.5, QVariant()}}};
  const struct {
    QVariant value;
    const char* json;
  } cases[] = {
      {QVariantMap{{"files", files}, {"n", QVariant::fromValue<qint64>(9007199254740993)}},
       R"({"files":{"id1":"a.txt","id2":[1,2.5,null]},"n":9007199254740993})"},
      {QVariantMap(), "{}"},
      {QVariant(), "null"},
      {QVariant::fromValue(nullptr), "null"},
      {QStringList{"a", "b"}, R"(["a","b"])"},
      {QVariant::fromValue(QList<int>{1, 2}), "[1,2]"},
      {QUrl("file:///tmp/a b.txt"), R"("file:///tmp/a b.txt")"},
      {QVariantHash{{"k", true}}, R"({"k":true})"},
      {QVariant::fromValue(4u), "4"},
  };
  for (const auto& c : cases) EXPECT_EQ(fromVariant(c.value).dump(), Json::parse(c.json).dump()) << c.json;
  EXPECT_THROW(fromVariant(QVariant::fromValue(static_cast<QObject*>(qApp))), UnconvertibleValue);
  EXPECT_THROW(fromVariant(QByteArray("\x01\x02")), UnconvertibleValue);
}

TEST(ToView, route_arguments_come_back_unchanged) {
  const auto args = Json::parse(
      R"({"sessionId":"4d2a","autoFinish":true,"count":9007199254740993,"ratio":0.25,"none":null,
          "nested":{"list":[1,"two",{"three":3}]},"empty":{}})");
  const auto properties = toVariantMap(args);
  EXPECT_EQ(properties.value("sessionId").toString(), "4d2a");
  EXPECT_EQ(properties.value("count").toLongLong(), 9007199254740993);
  EXPECT_TRUE(properties.value("none").isNull());
  EXPECT_EQ(fromVariant(properties), args);
  EXPECT_TRUE(toVariantMap(Json::array({1})).isEmpty());
}

// The way every dialog's answer takes: from JS through Navigator::answerDialog to the core's handler.
TEST_F(FromQml, a_dialog_answer_reaches_the_core_with_its_type) {
  RouteTable routes;
  routes.addDialog("/ReceivePage", RouteTable::resource("none.qml"));
  Navigator navigator(routes);
  engine.globalObject().setProperty("navigator", expose(&navigator));
  std::vector<std::optional<Json>> answers;
  for (const char* answer : {R"({"id1": "a.txt"})", "({})", "null", "true", R"("1234")"}) {
    int id = -1;
    auto connection =
        QObject::connect(&navigator, &Navigator::dialogRequested, [&](int shown) { id = shown; });
    navigator.showDialog("/ReceivePage", {}, [&](const QVariant& value) {
      answers.push_back(answerFromView("/ReceivePage", value));
    });
    QObject::disconnect(connection);
    engine.evaluate(QStringLiteral("navigator.answerDialog(%1, %2)").arg(id).arg(answer));
  }
  engine.globalObject().deleteProperty("navigator");
  const std::vector<std::optional<Json>> expected = {Json::parse(R"({"id1":"a.txt"})"), Json::object(),
                                                     Json(nullptr), Json(true), Json("1234")};
  EXPECT_EQ(answers, expected) << "an accepted offer must never read as declined";
}

// A wiring mistake shows as a failed test, and the core hears nothing rather than a decline.
TEST(AnswerFromView, an_answer_the_core_cannot_read_fails_the_test_and_is_not_passed_on) {
  static std::optional<Json> answer = Json("unset");
  EXPECT_NONFATAL_FAILURE(
      answer = answerFromView("/ReceivePage", QVariant::fromValue(static_cast<QObject*>(qApp))),
      "cannot reach the core");
  EXPECT_EQ(answer, std::nullopt);
}

}  // namespace
}  // namespace kestrow

#include "variant_json_test.moc"
