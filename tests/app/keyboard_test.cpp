// The window as a keyboard user meets it: Tab and Shift+Tab walk the controls
// of a tab in their laid-out order, from a grid as from a value being edited,
// and the arrow keys, F2 and Enter edit the values.
#include "WindowFixture.h"

#include "platform/ui/ValueListEditor.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include <ostream>
#include <vector>

namespace {

class KeyboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    form->showMaximized();
    QApplication::setActiveWindow(form.get());
    ASSERT_EQ(QApplication::activeWindow(), form.get());
  }

  void showPage(int index) {
    get<QTabWidget>(QStringLiteral("PageControl25")).setCurrentIndex(index);
    QApplication::processEvents();
  }

  // A click on the value of a row, as a user puts the focus into a grid.
  void clickValue(TValueListEditor& editor, int row) {
    const QRect cell = editor.visualRect(editor.model()->index(row, 1));
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }

  static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the focus";
    QTest::keyClick(focus, Qt::Key(key), modifiers);
  }

  static void type(const char* text) {
    for (; *text; ++text) {
      QWidget* focus = QApplication::focusWidget();
      ASSERT_NE(focus, nullptr) << "nothing has the focus";
      QTest::keyClick(focus, *text);
    }
  }

  // Where the focus is: a component's name; a page control's tabs by the
  // control's name; a grid's cell editor by its grid's name and "/editing".
  static std::string focusName() {
    const QWidget* focus = QApplication::focusWidget();
    if (!focus) return "(none)";
    if (qobject_cast<const QTabBar*>(focus)) return focus->parentWidget()->objectName().toStdString() + ".tabs";
    for (const QWidget* w = focus->parentWidget(); w; w = w->parentWidget()) {
      if (qobject_cast<const TValueListEditor*>(w)) return w->objectName().toStdString() + "/editing";
    }
    return focus->objectName().toStdString();
  }
};

struct TabWalk {
  const char* name;
  int page;            // the page of PageControl25 the walk is on
  const char* start;   // the grid whose first value is clicked first
  bool editing;        // F2 and a typed value before the first key
  bool backwards;      // Shift+Tab instead of Tab
  std::vector<const char*> visits;  // where the focus is after each key
  friend void PrintTo(const TabWalk& w, std::ostream* os) { *os << w.name; }
};

class TabWalkTest : public KeyboardTest, public testing::WithParamInterface<TabWalk> {};

TEST_P(TabWalkTest, ReachesEveryControlOfTheTabInLaidOutOrder) {
  const TabWalk& walk = GetParam();
  showPage(walk.page);
  auto& start = get<TValueListEditor>(QString::fromLatin1(walk.start));
  clickValue(start, 0);
  ASSERT_EQ(focusName(), walk.start);
  if (walk.editing) {
    press(Qt::Key_F2);
    ASSERT_EQ(focusName(), std::string(walk.start) + "/editing");
    type("7");
  }

  std::vector<std::string> visited;
  for (size_t i = 0; i < walk.visits.size(); ++i) {
    // Shift+Tab arrives as Backtab, as the platforms send it.
    if (walk.backwards) {
      press(Qt::Key_Backtab, Qt::ShiftModifier);
    } else {
      press(Qt::Key_Tab);
    }
    visited.push_back(focusName());
  }

  EXPECT_EQ(visited, std::vector<std::string>(walk.visits.begin(), walk.visits.end()));
  EXPECT_EQ(get<QTabWidget>(QStringLiteral("PageControl25")).currentIndex(), walk.page) << "Tab switched the page";
  if (walk.editing) {
    EXPECT_EQ(start.valueAt(0), QStringLiteral("7")) << "the value typed before Tab is kept";
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, TabWalkTest,
    testing::Values(
        TabWalk{"RequestFromTheTopGrid", 1, "ValueListEditor76", false, false,
                {"ValueListEditor77", "Button10", "Button12", "Button11", "Button14"}},
        TabWalk{"RequestFromAValueBeingEdited", 1, "ValueListEditor77", true, false,
                {"Button10", "Button12", "Button11", "Button14", "PageControl25.tabs", "ValueListEditor76",
                 "ValueListEditor77"}},
        TabWalk{"RequestBackwards", 1, "ValueListEditor77", false, true,
                {"ValueListEditor76", "PageControl25.tabs", "Button14", "Button11", "Button12", "Button10",
                 "ValueListEditor77"}},
        TabWalk{"RequestBackwardsFromAValueBeingEdited", 1, "ValueListEditor76", true, true,
                {"PageControl25.tabs", "Button14", "Button11", "Button12", "Button10", "ValueListEditor77",
                 "ValueListEditor76"}},
        TabWalk{"ResponseFromTheTopGrid", 2, "ValueListEditor1", false, false,
                {"ValueListEditor2", "ValueListEditor3", "ValueListEditor4", "Button3", "Button1", "Button4"}},
        TabWalk{"ResponseFromAValueBeingEdited", 2, "ValueListEditor3", true, false,
                {"ValueListEditor4", "Button3", "Button1", "Button4", "PageControl25.tabs", "ValueListEditor1"}},
        TabWalk{"ResponseBackwards", 2, "ValueListEditor4", false, true,
                {"ValueListEditor3", "ValueListEditor2", "ValueListEditor1", "PageControl25.tabs", "Button4",
                 "Button1", "Button3", "ValueListEditor4"}},
        TabWalk{"ResponseBackwardsFromAValueBeingEdited", 2, "ValueListEditor2", true, true,
                {"ValueListEditor1", "PageControl25.tabs", "Button4", "Button1", "Button3", "ValueListEditor4",
                 "ValueListEditor3", "ValueListEditor2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyboardTest, TabIntoAGridStopsOnItsFirstValueAndTypingEditsIt) {
  auto& top = get<TValueListEditor>(QStringLiteral("ValueListEditor76"));
  auto& infCons = get<TValueListEditor>(QStringLiteral("ValueListEditor77"));
  clickValue(top, 0);
  press(Qt::Key_Tab);
  ASSERT_EQ(focusName(), "ValueListEditor77");
  EXPECT_EQ(infCons.currentRow(), 0);
  EXPECT_EQ(infCons.currentColumn(), 1) << "the key column is no stop";

  // Each key to the widget that has the focus: the first opens the cell's
  // editor, which takes the rest.
  type("CONS");
  press(Qt::Key_Return);
  QApplication::processEvents();  // the delegate commits through a queued call

  EXPECT_EQ(infCons.value(QStringLiteral("xServ")), QStringLiteral("CONS"));
  EXPECT_EQ(focusName(), "ValueListEditor77");
  EXPECT_EQ(infCons.keyAt(0), QStringLiteral("xServ"));
}

TEST_F(KeyboardTest, ArrowsAndF2EditAnotherValue) {
  auto& infCons = get<TValueListEditor>(QStringLiteral("ValueListEditor77"));
  clickValue(infCons, 0);
  press(Qt::Key_Left);
  EXPECT_EQ(infCons.currentColumn(), 1) << "Left does not reach the key column";
  press(Qt::Key_Down);
  press(Qt::Key_F2);
  ASSERT_EQ(focusName(), "ValueListEditor77/editing");
  auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("BA"));
  type("SP");
  press(Qt::Key_Return);
  QApplication::processEvents();

  EXPECT_EQ(infCons.value(QStringLiteral("UF")), QStringLiteral("SP"));
  EXPECT_EQ(infCons.value(QStringLiteral("xServ")), QStringLiteral("CONS-CAD"));
  EXPECT_EQ(infCons.value(QStringLiteral("IE")), QStringLiteral("51739264"));
}

// Whether a grid draws the highlight of a selected cell anywhere.
bool showsHighlight(QWidget& grid) {
  const QColor highlight = grid.palette().color(QPalette::Active, QPalette::Highlight);
  const QImage image = grid.grab().toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == highlight) return true;
    }
  }
  return false;
}

TEST_F(KeyboardTest, OnlyTheGridWithTheFocusShowsItsCurrentCell) {
  auto& top = get<TValueListEditor>(QStringLiteral("ValueListEditor76"));
  auto& infCons = get<TValueListEditor>(QStringLiteral("ValueListEditor77"));
  clickValue(top, 0);
  EXPECT_TRUE(showsHighlight(top));
  EXPECT_FALSE(showsHighlight(infCons));

  clickValue(infCons, 2);
  EXPECT_FALSE(showsHighlight(top)) << "the grid that lost the focus still shows a selection";
  EXPECT_TRUE(showsHighlight(infCons));
  EXPECT_EQ(top.currentRow(), 0) << "its current cell is kept for when the focus comes back";

  press(Qt::Key_Tab);
  EXPECT_FALSE(showsHighlight(infCons));
  press(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(showsHighlight(infCons));
  EXPECT_EQ(infCons.currentRow(), 2);
}

}  // namespace
