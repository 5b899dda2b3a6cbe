// The whole layout at once: how many controls every section attaches together, how many the default
// sound hides, and that no tag is used twice.

#include <gtest/gtest.h>

#include <map>

#include "EditorFixture.h"

using namespace editortest;

TEST_F(EditorLayoutTest, TheWholeLayoutAttachesEveryControlOnceWithUniqueTags)
{
  IGraphicsHeadless& g = OpenEditor();
  int hidden = 0;
  std::map<int, int> tags;
  for (int i = 1; i < g.NControls(); ++i)
  {
    const IControl* c = g.GetControl(i);
    hidden += c->IsHidden() ? 1 : 0;
    if (c->GetTag() != kNoTag)
      ++tags[c->GetTag()];
  }
  // Counted from the sections' tables by hand: 162 controls after the background panel; the default
  // sound hides 57 of them (the pages not shown, the knobs of the other rate mode, the second
  // modulation envelope's cog with its page, and the message box).
  EXPECT_EQ(g.NControls() - 1, 162);
  EXPECT_EQ(hidden, 57);
  EXPECT_TRUE(Is<IMessageboxControl>(g.GetControl(g.NControls() - 1))) << "the message box comes last";
  for (const auto& [tag, n] : tags)
    EXPECT_EQ(n, 1) << "tag " << tag;
}
