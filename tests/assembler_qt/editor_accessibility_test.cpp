// Editors get the plain accessible interface while no assistive technology
// runs, so typing far down a large file costs no offset counting.
#include <QAccessible>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include "assembler/qt/EditorAccessibility.h"

namespace tarvik {
namespace {

TEST(EditorAccessibility, EditorsGetThePlainInterface) {
  const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
  // Factories are asked in installation order and QScintilla installs its
  // own with the first editor: other tests of this process may come first.
  if (run.test_to_run_count() > 1) GTEST_SKIP() << "runs only alone in its process, as ctest runs it";
  if (QAccessible::isActive()) GTEST_SKIP() << "an assistive technology is active: QScintilla's interface is kept";

  installEditorAccessibility();
  installEditorAccessibility();  // a second call changes nothing
  QsciScintilla editor;
  editor.setText("LOAD s0, 1\n");
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&editor);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->object(), &editor);
  EXPECT_EQ(iface->role(), QAccessible::EditableText);
  EXPECT_EQ(iface->textInterface(), nullptr) << "QScintilla's own interface was chosen";
}

}  // namespace
}  // namespace tarvik
