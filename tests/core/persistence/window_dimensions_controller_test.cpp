/*
 * Tests WindowDimensionsController against fake screens and a fake window that records each call
 * as text, such as "size 900x600". Placements are stored through PersistenceService. The tests
 * then check whether initDimensionsConfiguration reopens a stored placement or falls back to a
 * default size and centring, whether keepOnScreen moves a window into a display's usable area, and
 * which moves and resizes get stored. The controller is built in the fixture's initialiser list
 * from service and screens, which works because both are declared before it.
 */
#include "core/persistence/window_dimensions_controller.h"

#include <gtest/gtest.h>

#include "support/persistence_fixture.h"

namespace kestrow {
namespace {

// By default the display has no visible area; when one is given, it starts at the display's own
// corner.
DisplayInfo display(double x, double y, double width, double height, std::optional<WindowSize> visible = {}) {
  DisplayInfo d{x, y, width, height, std::nullopt, std::nullopt};
  if (visible) {
    d.visiblePosition = WindowPosition{x, y};
    d.visibleSize = visible;
  }
  return d;
}

class FakeScreens : public ScreenPort {
 public:
  std::vector<DisplayInfo> displays() override { return all; }
  // at(0) throws on an empty list, so each test fills all before any call that needs the primary
  // display.
  DisplayInfo primaryDisplay() override { return all.at(0); }
  std::vector<DisplayInfo> all;
};

class FakeWindow : public WindowPort {
 public:
  void setMinimumSize(WindowSize size) override { calls.push_back(fmt("min", size.width, size.height)); }
  void setSize(WindowSize size) override { calls.push_back(fmt("size", size.width, size.height)); }
  void setPosition(WindowPosition p) override { calls.push_back(fmt("pos", p.x, p.y)); }
  void center() override { calls.push_back("center"); }
  // Coordinates are truncated to int so that calls compare as exact strings; negative values keep
  // their sign, for example "pos -1000x300".
  static std::string fmt(const char* what, double a, double b) {
    return std::string(what) + " " + std::to_string(static_cast<int>(a)) + "x" +
           std::to_string(static_cast<int>(b));
  }
  std::vector<std::string> calls;
};

class WindowPlacementTest : public ::testing::Test {
 protected:
  WindowPlacementTest() : service(fx.start()), controller(service, screens) {}

  void storePlacement(WindowDimensions d) {
    service->setWindowOffsetX(d.position.x);
    service->setWindowOffsetY(d.position.y);
    service->setWindowWidth(d.size.width);
    service->setWindowHeight(d.size.height);
  }

  testing::PersistenceFixture fx;
  std::shared_ptr<PersistenceService> service;
  std::shared_ptr<FakeScreens> screens = std::make_shared<FakeScreens>();
  WindowDimensionsController controller;
  FakeWindow window;
};

TEST_F(WindowPlacementTest, a_stored_placement_on_any_display_reopens_there) {
  // A laptop below a wide monitor, a portrait screen to the left of it.
  screens->all = {display(0, 0, 2560, 1440, WindowSize{2560, 1415}), display(0, 1440, 1920, 1080),
                  display(-1080, 0, 1080, 1920)};
  struct Case {
    WindowDimensions placement;
    bool reopens;
  };
  // Traced example: at x 2000 a 900-wide window reaches 2900, past the primary's 2560, and at y
  // 100 it lies above the display below, so it does not reopen. The case across displays spans y
  // 1000 to 1600, crossing the boundary at 1440, and stays within x 0 to 1920 on both.
  const Case cases[] = {
      {{{100, 100}, {900, 600}}, true},     // on the primary display
      {{{200, 1600}, {900, 600}}, true},    // on the display below
      {{{-1000, 300}, {900, 1200}}, true},  // on the display to the left
      {{{2000, 100}, {900, 600}}, false},   // hangs off the right edge
      {{{100, 1000}, {900, 600}}, true},    // across the primary and the display below
      {{{1500, 1600}, {900, 600}}, false},  // past the right edge of the display below
      {{{3000, 100}, {300, 200}}, false},   // nowhere
      {{{0, 0}, {2560, 1415}}, true},       // fills the primary's visible area exactly
      {{{-50, 100}, {900, 600}}, true},     // the left display holds negative x
  };
  for (const auto& c : cases) {
    FakeWindow w;
    storePlacement(c.placement);
    EXPECT_EQ(controller.initDimensionsConfiguration(w), c.reopens);
    const auto& p = c.placement;
    // A reopened placement sets the stored size and then the stored position; a rejected one falls
    // back to 900x600 and centres. The 400x500 minimum always comes first.
    const std::vector<std::string> expected =
        c.reopens
            ? std::vector<std::string>{"min 400x500", FakeWindow::fmt("size", p.size.width, p.size.height),
                                       FakeWindow::fmt("pos", p.position.x, p.position.y)}
            : std::vector<std::string>{"min 400x500", "size 900x600", "center"};
    EXPECT_EQ(w.calls, expected) << p.position.x << "," << p.position.y;
  }
}

TEST_F(WindowPlacementTest, side_by_side_displays_hold_a_window_across_both_but_not_past_the_last) {
  screens->all = {display(0, 0, 1920, 1080, WindowSize{1920, 1055}), display(1920, 0, 1280, 1000)};
  // 1500 plus 900 is 2400, inside the combined width of 0 to 3200, so a window crossing the
  // boundary at 1920 is accepted.
  EXPECT_TRUE(controller.isInScreenBounds({1500, 100}, WindowSize{900, 600}));
  EXPECT_FALSE(controller.isInScreenBounds({3000, 100}, WindowSize{300, 200})) << "3300 lies past 3200";
  // Without a size only the point is tested, and 3000,100 lies on the second display.
  EXPECT_TRUE(controller.isInScreenBounds({3000, 100}));
}

TEST_F(WindowPlacementTest, without_a_usable_placement_the_primary_width_chooses_the_size) {
  // The primary's visible width decides the size: 1199 gives the small 400x500 size, 1200 gives
  // 900x600. Nothing is stored in this fixture, so the window always centres.
  for (const auto& [width, size] : {std::pair{1199.0, "size 400x500"}, std::pair{1200.0, "size 900x600"}}) {
    FakeWindow w;
    screens->all = {display(0, 0, 1600, 900, WindowSize{width, 880})};
    controller.initDimensionsConfiguration(w);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"min 400x500", size, "center"})) << width;
  }
}

TEST_F(WindowPlacementTest, the_final_window_lies_inside_the_usable_area_of_the_display_it_opens_on) {
  // A 1280 x 800 laptop with a 30 high panel on top, and a monitor to its right.
  DisplayInfo laptop = display(0, 0, 1280, 800);
  laptop.visiblePosition = WindowPosition{0, 30};
  laptop.visibleSize = WindowSize{1280, 770};
  screens->all = {laptop, display(1280, 0, 1920, 1080)};
  // calls holds only the position the controller sets; an empty list means the window was left
  // where it was.
  struct Case {
    const char* name;
    WindowDimensions placed;
    bool centre;
    std::vector<std::string> calls;
  };
  // Traced against the laptop's usable area x 0 to 1280, y 30 to 800: centring gives (1280-1080)/2
  // = 100 and 30+(770-740)/2 = 45. A bottom edge of 200+740 = 940 is pulled up to 800-740 = 60.
  // Off every display, x 5000 and y 5000 clamp to 1280-1080 = 200 and 60.
  const std::vector<Case> cases = {
      {"first start: the fixed size centred on the laptop", {{190, 100}, {1080, 740}}, true, {"pos 100x45"}},
      {"first start on the monitor: centred there", {{1500, 200}, {1080, 740}}, true, {"pos 1700x170"}},
      {"a stored placement hanging off the bottom moves up", {{50, 200}, {1080, 740}}, false, {"pos 50x60"}},
      {"a stored placement under the panel moves down", {{20, 0}, {1080, 740}}, false, {"pos 20x30"}},
      {"a stored placement well inside stays", {{1400, 100}, {1080, 740}}, false, {}},
      {"a window larger than the area keeps its corner on it", {{-20, 10}, {1400, 900}}, false, {"pos 0x30"}},
      {"off every display: brought to the primary one", {{5000, 5000}, {1080, 740}}, false, {"pos 200x60"}},
  };
  for (const auto& c : cases) {
    FakeWindow w;
    controller.keepOnScreen(w, c.placed, c.centre);
    EXPECT_EQ(w.calls, c.calls) << c.name;
  }
}

TEST_F(WindowPlacementTest, placement_is_ignored_when_the_setting_is_off_or_a_value_is_missing) {
  screens->all = {display(0, 0, 1920, 1080)};
  storePlacement({{10, 10}, {800, 600}});
  // Turning the setting off is enough for a complete stored placement to be ignored.
  service->preferences()->setBool("ls_save_window_placement", false);
  controller.initDimensionsConfiguration(window);
  EXPECT_EQ(window.calls.back(), "center");

  service->preferences()->setBool("ls_save_window_placement", true);
  // Removing only the height leaves the placement incomplete, and it is rejected as well.
  service->preferences()->remove("ls_window_height");
  FakeWindow again;
  controller.initDimensionsConfiguration(again);
  EXPECT_EQ(again.calls.back(), "center");
}

TEST_F(WindowPlacementTest, moves_off_screen_are_not_stored_and_a_window_past_the_edge_is_stored_on_close) {
  screens->all = {display(0, 0, 1920, 1080)};
  controller.storePosition({100, 100});
  controller.storePosition({-400, 100});  // dragged off the left edge: keep the last good position
  controller.storeSize({800, 500});
  // The rejected move leaves 100,100, and the later size is stored alongside it.
  EXPECT_EQ(service->getWindowLastDimensions(), (WindowDimensions{{100, 100}, {800, 500}}));

  controller.storeDimensions({1500, 200}, {900, 600});  // only the position is tested on close
  EXPECT_EQ(service->getWindowLastDimensions(), (WindowDimensions{{1500, 200}, {900, 600}}));
  // 1500 plus 900 passes 1920, so the placement stored on close fails the bounds test at the next
  // start.
  controller.initDimensionsConfiguration(window);
  EXPECT_EQ(window.calls.back(), "center") << "rejected at the next start";
}

}  // namespace
}  // namespace kestrow
