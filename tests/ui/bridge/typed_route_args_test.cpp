/*
 * Checks the round trip between a route's argument record and the QVariantMap a page factory
 * receives: routeArgs and toVariantMap encode it, and decodeRouteArgs and typedViewModel read it
 * back. A map that does not match the record fails the test non-fatally and yields no view model.
 */
#include "bridge/typed_route_args.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "bridge/variant_json.h"
#include "core/features/transfer/transfer_routes.h"

namespace kestrow {
namespace {

// The arguments the core sends reach the page factory as the route's record, field for field.
TEST(TypedRouteArgs, what_the_core_sends_is_what_the_page_factory_reads) {
  const TransferPageArgs sent{.sessionId = "4d2a",
                              .appBarVisible = true,
                              .closeOnExit = false,
                              .autoFinish = true,
                              .transition = std::string("fade")};
  const auto properties = toVariantMap(routeArgs(sent));
  EXPECT_EQ(decodeRouteArgs<TransferPageArgs>(transferRoutes::progressPage.id, properties), sent);

  // An empty optional field survives the round trip as empty.
  const ReceivePageArgs offer{.sessionId = "r1", .autoFinish = std::nullopt};
  EXPECT_EQ(decodeRouteArgs<ReceivePageArgs>(transferRoutes::receivePage.id, toVariantMap(routeArgs(offer))),
            offer);
  EXPECT_EQ(decodeRouteArgs<PinDialogArgs>(transferRoutes::pinDialog.id, {}), PinDialogArgs{})
      << "a route opened by name alone has its record's defaults";
}

TEST(TypedRouteArgs, arguments_that_are_not_the_record_fail_the_test_and_open_no_view_model) {
  // Static because the macro's statement sees no locals. made starts non-null, so finding it null
  // afterwards shows the factory returned null.
  static RouteTable::ViewModelFactory factory = typedViewModel(
      transferRoutes::progressPage, [](TransferPageArgs) { return std::make_unique<QObject>(); });
  static std::unique_ptr<QObject> made = std::make_unique<QObject>();
  EXPECT_NONFATAL_FAILURE(made = factory(QVariantMap{{"session", "renamed field"}}), "are not its record");
  EXPECT_EQ(made, nullptr);
  // With the fields named as in the record, and autoFinish and transition left out, a view model
  // is made.
  EXPECT_NE(factory(QVariantMap{{"sessionId", "s1"}, {"appBarVisible", false}, {"closeOnExit", true}}),
            nullptr);
}

}  // namespace
}  // namespace kestrow
