// The page and dialog factories read their arguments as their feature's record: what the core sends
// through the route reaches the view model field for field, and a map that is not the record opens
// nothing (and fails the test through the bridge's error log).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "bridge/route_table.h"
#include "bridge/typed_route_args.h"
#include "bridge/variant_json.h"
#include "core/features/history/history_routes.h"
#include "core/features/pairing/pairing_routes.h"
#include "core/features/send/send_tab_routes.h"
#include "dialogs/send/send_dialogs.h"
#include "pages/pairing/pairing_pages.h"
#include "pages/pairing/send_qr_code/qr_code_view_model.h"
#include "pages/picking/image_preview/image_preview_route.h"
#include "pages/picking/image_preview/image_preview_view_model.h"

namespace kestrow {
namespace {

// Registers the pairing pages, the image preview and the send dialogs in one RouteTable. It then
// opens a route's view model either from its typed record or from a raw map.
class TypedFactories : public ::testing::Test {
 public:
  void SetUp() override {
    registerPairingPages(routes, PairingPagesDeps{.camera = false});
    registerImagePreview(routes);
    registerSendDialogs(routes, SendDialogsDeps{});
  }

  // The record becomes the map the core would send, through routeArgs and toVariantMap, so both
  // overloads reach the same factory.
  template <class Args>
  std::unique_ptr<QObject> open(const TypedRoute<Args>& route, const Args& args) {
    return open(route.id, toVariantMap(routeArgs(args)));
  }
  // Pages are searched first, then dialogs. A route with no entry or no factory adds a failure and
  // gives null. Otherwise the factory decides, and it may itself return null for a map it cannot
  // read.
  std::unique_ptr<QObject> open(const RouteId& route, const QVariantMap& args) {
    const QString id = routeName(route);
    const RouteTable::Route* found = routes.page(id) ? routes.page(id) : routes.dialog(id);
    if (!found || !found->viewModel) {
      ADD_FAILURE() << "no view model for " << route.str();
      return nullptr;
    }
    return found->viewModel(args);
  }

  RouteTable routes;
};

TEST_F(TypedFactories, the_own_code_dialog_knows_whether_files_wait) {
  // Both values are tried, so a factory that ignored the field fails one round.
  for (const bool hasFiles : {true, false}) {
    const auto vm = open(pairingRoutes::myCodeDialog, MyCodeDialogArgs{.hasFiles = hasFiles});
    ASSERT_NE(qobject_cast<QrCodeViewModel*>(vm.get()), nullptr);
    EXPECT_EQ(qobject_cast<QrCodeViewModel*>(vm.get())->hasFiles(), hasFiles);
  }
}

TEST_F(TypedFactories, the_image_pager_opens_on_the_image_it_was_given_and_keeps_within_the_list) {
  ImagePreviewArgs args{
      .images = {{.path = "/p/one.png", .name = "one.png"}, {.path = "/p/two.png", .name = "two.png"}},
      .initialIndex = 1};
  auto vm = open(historyRoutes::imagePreview, args);
  auto* pager = qobject_cast<ImagePreviewViewModel*>(vm.get());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->title(), "two.png");
  EXPECT_EQ(pager->counter(), "2/2");
  EXPECT_EQ(pager->images().at(0).toMap().value("path").toString(), "/p/one.png");

  // Index 9 is past the end of a two-image list, yet the counter still reads 2/2, the last image.
  args.initialIndex = 9;
  vm = open(historyRoutes::imagePreview, args);
  EXPECT_EQ(qobject_cast<ImagePreviewViewModel*>(vm.get())->counter(), "2/2");
}

TEST_F(TypedFactories, the_favourite_dialog_edits_a_favourite_or_adds_a_device) {
  // With a favourite the dialog edits; with only a device it adds.
  FavoriteDevice favourite;
  favourite.fingerprint = "fp";
  favourite.alias = "Laptop";
  auto vm = open(sendRoutes::favoriteEditDialog, FavoriteEditArgs{.favorite = favourite});
  ASSERT_NE(qobject_cast<FavoriteEditViewModel*>(vm.get()), nullptr);
  EXPECT_TRUE(qobject_cast<FavoriteEditViewModel*>(vm.get())->editMode());

  Device device;
  device.ip = "192.0.2.4";
  device.alias = "Fig";
  vm = open(sendRoutes::favoriteEditDialog, FavoriteEditArgs{.device = device});
  ASSERT_NE(qobject_cast<FavoriteEditViewModel*>(vm.get()), nullptr);
  EXPECT_FALSE(qobject_cast<FavoriteEditViewModel*>(vm.get())->editMode());
}

// Static: EXPECT_NONFATAL_FAILURE's statement sees no locals. The cases: a renamed field, a list
// given as a text, a port that is no number.
TypedFactories* current = nullptr;
// Static as well, so the statement can assign the factory's result and the check after it can read
// that result.
std::unique_ptr<QObject> made;

// Each statement must raise exactly one non-fatal failure containing the text, and the factory
// must hand back null.
TEST_F(TypedFactories, arguments_that_are_not_the_record_open_nothing) {
  current = this;
  EXPECT_NONFATAL_FAILURE(made = current->open(pairingRoutes::myCodeDialog.id, {{"withFiles", true}}),
                          "are not its record");
  EXPECT_EQ(made, nullptr);
  EXPECT_NONFATAL_FAILURE(made = current->open(historyRoutes::imagePreview.id, {{"images", "one.png"}}),
                          "are not its record");
  EXPECT_EQ(made, nullptr);
  EXPECT_NONFATAL_FAILURE(
      made = current->open(sendRoutes::favoriteEditDialog.id, {{"device", QVariantMap{{"port", "many"}}}}),
      "are not its record");
  EXPECT_EQ(made, nullptr);
  // Cleared so nothing later reaches a finished fixture through the global.
  current = nullptr;
}

}  // namespace
}  // namespace kestrow
