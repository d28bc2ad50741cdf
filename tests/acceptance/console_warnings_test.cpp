// The harness itself: a flow whose program writes a QML warning fails, though its steps all passed.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "kestrow_window.h"

namespace kestrow::acceptance {
namespace {

TEST(ConsoleWarnings, a_program_that_wrote_a_qml_warning_fails_the_flow_when_it_stops) {
  // Lines as Qt writes them to the console; the browser engine's and the program's own are no QML's.
  const std::string harmless =
      "js: Uncaught ReferenceError: x is not defined\n"
      "QStandardPaths: wrong permissions on runtime directory\n"
      "2024-05-01 10:00:00.000 INFO Server: started on 7826\n";
  const std::string qml[] = {
      "qrc:/qt/qml/Kestrow/shell/Main.qml:55: Error: Cannot assign to non-existent property \"title\"",
      "qrc:/qt/qml/Kestrow/pages/send/send_tab/SendTab.qml:40:9: QML Text: Binding loop detected for "
      "property \"width\"",
      "qrc:/kestrow/dialogs/picking/FileInfoDialog.qml: Setting initial properties failed: "
      "FileInfoDialog does not have a property called id",
      "qml: Type error",
      "<Unknown File>: Can't assign to existing role",
  };
  for (const auto& line : qml) {
    SCOPED_TRACE(line);
    EXPECT_NONFATAL_FAILURE(
        {
          KestrowWindow window({.name = "Alice"});
          testing::writeFile(window.home() / "output.txt", harmless + line + "\n" + harmless);
          window.stop();
        },
        line);
  }
  KestrowWindow quiet({.name = "Alice"});
  testing::writeFile(quiet.home() / "output.txt", harmless);
  testing::writeFile(quiet.home() / "output-again.txt", harmless);
  EXPECT_TRUE(quiet.newQmlWarnings().empty());
}

}  // namespace
}  // namespace kestrow::acceptance
