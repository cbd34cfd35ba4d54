#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "grid/core/tree/tree_list_ex.h"
#include "platform/runtime/exceptions.h"
#include "platform/runtime/rtl_string.h"

namespace {

using ui::String;

using grid::TBaseTreeNodeEx;
using grid::TTreeListEx;

// Root children A(B, C) and D.
struct TreeList : ::testing::Test {
  TTreeListEx tree{nullptr};
  TBaseTreeNodeEx* a = tree.AddChild(u"A", nullptr, nullptr);
  TBaseTreeNodeEx* b = tree.AddChild(u"B", a, nullptr);
  TBaseTreeNodeEx* c = tree.AddChild(u"C", a, nullptr);
  TBaseTreeNodeEx* d = tree.AddChild(u"D", nullptr, nullptr);

  std::vector<String> Walk(bool Visible, bool ConsiderCollapsed) {
    std::vector<String> out;
    if (Visible) {
      for (TBaseTreeNodeEx* n = tree.GetFirstVisible(); n; n = tree.GetNextVisible(n, ConsiderCollapsed))
        out.push_back(n->Text());
    } else {
      for (TBaseTreeNodeEx* n = tree.GetFirst(); n; n = tree.GetNext(n)) out.push_back(n->Text());
    }
    return out;
  }
  std::vector<String> Children(TBaseTreeNodeEx* Parent) {
    std::vector<String> out;
    for (int i = 0; i < Parent->Count(); ++i) {
      EXPECT_EQ(Parent->ItemAt(i)->Index(), i);
      out.push_back(Parent->ItemAt(i)->Text());
    }
    return out;
  }
};

using Texts = std::vector<String>;

TEST_F(TreeList, WalksInPreOrderAndFindsRelatives) {
  EXPECT_EQ(Walk(false, false), (Texts{u"A", u"B", u"C", u"D"}));
  EXPECT_EQ(tree.GetPrevious(d), c);
  EXPECT_EQ(tree.GetPrevious(b), a);
  EXPECT_EQ(tree.GetPrevious(a), nullptr);
  EXPECT_EQ(tree.GetLast(nullptr), d);
  EXPECT_EQ(tree.GetParentAtLevel(c, 1), a);
  EXPECT_EQ(tree.GetParentAtLevel(c, 0), tree.Root());
  EXPECT_EQ(tree.GetParentAtLevel(c, 2), nullptr);
  EXPECT_EQ(tree.GetNextSibling(b), c);
  EXPECT_EQ(tree.GetNextSibling(c), nullptr);
  EXPECT_EQ(c->Level(), 2);
}

TEST_F(TreeList, VisibleWalkSkipsCollapsedAndHiddenNodes) {
  EXPECT_EQ(Walk(true, true), (Texts{u"A", u"D"}));
  EXPECT_EQ(Walk(true, false), (Texts{u"A", u"B", u"C", u"D"}));
  tree.Expand(a, false);
  EXPECT_EQ(Walk(true, true), (Texts{u"A", u"B", u"C", u"D"}));
  b->SetVisible(false);
  EXPECT_EQ(Walk(true, true), (Texts{u"A", u"C", u"D"}));
  EXPECT_EQ(a->VisibleItemsCount(), 1);
  EXPECT_EQ(tree.GetNextVisibleSibling(c), nullptr);
  // From a hidden node the walk goes on after it.
  EXPECT_EQ(tree.GetNextVisible(b, true), c);
  tree.Collapse(nullptr, true);
  EXPECT_EQ(tree.GetNextVisible(c, true), d);
}

TEST_F(TreeList, ExpandNeedsChildrenCollapseDoesNot) {
  tree.Expand(d, false);
  EXPECT_FALSE(d->Expanded());
  d->SetExpanded(true);
  tree.Collapse(d, false);
  EXPECT_FALSE(d->Expanded());
  int asked = 0;
  tree.OnExpandedChanging = [&](TBaseTreeNodeEx*) { return ++asked > 1; };
  a->SetExpanded(true);
  EXPECT_FALSE(a->Expanded());
  a->SetExpanded(true);
  EXPECT_TRUE(a->Expanded());
}

// A node moved onto itself, in any mode, is a loop: refused, nothing moved,
// also for a node made apart and not yet linked.
TEST_F(TreeList, MovingANodeOntoItselfIsRefused) {
  std::unique_ptr<TBaseTreeNodeEx> apart(tree.CreateNodeApart(u"X", nullptr));
  for (TBaseTreeNodeEx* n : {a, b, d, apart.get()}) {
    for (grid::TNodeAttachModeEx mode :
         {grid::naAddEx, grid::naAddFirstEx, grid::naAddChildEx, grid::naAddChildFirstEx, grid::naInsertEx}) {
      SCOPED_TRACE(rtl::StringToUtf8(n->Text()) + " mode " + std::to_string(mode));
      try {
        tree.MoveTo(n, n, mode, true);
        ADD_FAILURE() << "moved";
      } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), u"Reference-loop found");
      }
      EXPECT_EQ(Walk(false, false), (Texts{u"A", u"B", u"C", u"D"}));
      EXPECT_EQ(b->Parent(), a);
      EXPECT_EQ(b->Level(), 2);
      EXPECT_EQ(apart->Parent(), nullptr);
      EXPECT_EQ(apart->Count(), 0);
    }
  }
}

TEST_F(TreeList, InsertingAndMovingKeepsIndexesAndRefusesLoops) {
  TBaseTreeNodeEx* x = tree.CreateNodeApart(u"X", nullptr);
  tree.AddNode(x, b, grid::naInsertEx, true);
  EXPECT_EQ(Children(a), (Texts{u"X", u"B", u"C"}));
  EXPECT_EQ(x->Level(), 2);

  try {
    tree.MoveTo(a, c, grid::naAddChildEx, true);
    FAIL() << "moved a node below itself";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"Reference-loop found");
  }
  EXPECT_EQ(Walk(false, false), (Texts{u"A", u"X", u"B", u"C", u"D"}));

  tree.MoveTo(d, b, grid::naAddChildFirstEx, true);
  EXPECT_EQ(d->Level(), 3);
  EXPECT_EQ(Children(tree.Root()), (Texts{u"A"}));
  EXPECT_TRUE(b->HasChildren());

  // A sibling of the root is no place at all.
  TBaseTreeNodeEx* y = tree.CreateNodeApart(u"Y", nullptr);
  tree.AddNode(y, nullptr, grid::naAddEx, true);
  EXPECT_EQ(y->Parent(), nullptr);
  delete y;

  TTreeListEx other{nullptr};
  TBaseTreeNodeEx* foreign = other.CreateNodeApart(u"F", nullptr);
  EXPECT_THROW(tree.AddNode(foreign, a, grid::naAddChildEx, true), rtl::Exception);
  delete foreign;
}

TEST_F(TreeList, LevelLimitIsCheckedBeforeLinking) {
  TBaseTreeNodeEx* deep = d;
  for (int level = 2; level <= 1000; ++level) deep = tree.AddChild(u"n", deep, nullptr);
  EXPECT_EQ(deep->Level(), 1000);
  try {
    tree.AddChild(u"too deep", deep, nullptr);
    FAIL() << "level 1001 accepted";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), u"TBaseTreeNodeEx.SetLevel: Max level exceed - 1000");
  }
  EXPECT_EQ(deep->Count(), 0);
  // A subtree that would end too deep is refused whole and stays where it was.
  EXPECT_THROW(tree.MoveTo(a, deep, grid::naAddChildEx, true), rtl::Exception);
  EXPECT_EQ(a->Parent(), tree.Root());
  EXPECT_EQ(a->Level(), 1);
  EXPECT_EQ(deep->Count(), 0);
}

TEST_F(TreeList, SortsChildrenAndReindexes) {
  tree.Clear();
  for (const char16_t* key : {u"3", u"1", u"2"}) tree.AddChild(key, nullptr, nullptr);
  tree.SortData([](TBaseTreeNodeEx* A, TBaseTreeNodeEx* B, int) { return A->Text().compare(B->Text()); }, 0,
                false);
  EXPECT_EQ(Children(tree.Root()), (Texts{u"1", u"2", u"3"}));
}

TEST_F(TreeList, ExtractKeepsTheSubtreeForItsNewOwner) {
  tree.ExtractNode(a, true);
  EXPECT_EQ(Children(tree.Root()), (Texts{u"D"}));
  EXPECT_EQ(a->Count(), 2);
  tree.AddNode(a, d, grid::naAddEx, true);
  EXPECT_EQ(Walk(false, false), (Texts{u"D", u"A", u"B", u"C"}));
  tree.DeleteNode(a, true);
  EXPECT_EQ(Walk(false, false), (Texts{u"D"}));
}

// Emptied at once or one by one, a node no longer claims children; given one
// again, it does.
TEST_F(TreeList, ANodeEmptiedOfItsChildrenHasNone) {
  tree.DeleteChildren(a);
  EXPECT_EQ(a->Count(), 0);
  EXPECT_FALSE(a->HasChildren());
  EXPECT_EQ(Walk(false, false), (Texts{u"A", u"D"}));
  tree.AddChild(u"E", a, nullptr);
  EXPECT_TRUE(a->HasChildren());
  tree.DeleteNode(a->ItemAt(0), true);
  EXPECT_FALSE(a->HasChildren());
  tree.Clear();
  EXPECT_FALSE(tree.Root()->HasChildren());
}

}  // namespace

namespace {

// The root holds every node yet is no node's subtree: the walk up stops
// below it, as it does for every caller that asks about a linked node.
TEST_F(TreeList, TheRootIsNoSubtreeOfItsNodes) {
  EXPECT_TRUE(b->IsInSubtreeOf(a));
  EXPECT_TRUE(a->IsInSubtreeOf(a));
  EXPECT_FALSE(a->IsInSubtreeOf(d));
  EXPECT_FALSE(a->IsInSubtreeOf(tree.Root()));
  EXPECT_FALSE(b->IsInSubtreeOf(tree.Root()));
  EXPECT_TRUE(tree.Root()->IsInSubtreeOf(tree.Root()));
}

// A node made apart has no parent to stand beside: inserting before it
// places nothing and moves nothing; the modes that go to its parent go to
// the root, as a nil destination does.
TEST_F(TreeList, ANodeMadeApartHasNoSiblings) {
  std::unique_ptr<TBaseTreeNodeEx> apart(tree.CreateNodeApart(u"X", nullptr));
  std::unique_ptr<TBaseTreeNodeEx> y(tree.CreateNodeApart(u"Y", nullptr));
  tree.AddNode(y.get(), apart.get(), grid::naInsertEx, true);
  EXPECT_EQ(y->Parent(), nullptr);
  tree.MoveTo(b, apart.get(), grid::naInsertEx, true);
  EXPECT_EQ(b->Parent(), a);
  EXPECT_EQ(Walk(false, false), (Texts{u"A", u"B", u"C", u"D"}));
  tree.MoveTo(b, apart.get(), grid::naAddEx, true);
  EXPECT_EQ(Children(tree.Root()), (Texts{u"A", u"D", u"B"}));
  EXPECT_EQ(b->Level(), 1);
  EXPECT_EQ(apart->Count(), 0);
}

}  // namespace

namespace {

// A node of another tree is refused before anything is linked: neither the
// node nor the parent it was offered to changes.
TEST_F(TreeList, ANodeOfAnotherTreeChangesNeither) {
  TTreeListEx other{nullptr};
  TBaseTreeNodeEx* theirs = other.AddChild(u"T", nullptr, nullptr);
  std::unique_ptr<TBaseTreeNodeEx> foreign(other.CreateNodeApart(u"F", nullptr));
  for (grid::TNodeAttachModeEx mode : {grid::naAddChildEx, grid::naAddChildFirstEx, grid::naInsertEx}) {
    SCOPED_TRACE(mode);
    EXPECT_THROW(tree.AddNode(foreign.get(), mode == grid::naInsertEx ? b : d, mode, true), rtl::Exception);
    EXPECT_EQ(foreign->Parent(), nullptr);
    EXPECT_FALSE(d->HasChildren());
  }
  EXPECT_THROW(tree.AddChild(u"x", theirs, nullptr), rtl::Exception);
  EXPECT_FALSE(theirs->HasChildren());
  EXPECT_EQ(theirs->Count(), 0);
  EXPECT_EQ(Walk(false, false), (Texts{u"A", u"B", u"C", u"D"}));
}

// From a hidden node the walk goes on after it, never back to an earlier
// sibling of it.
TEST_F(TreeList, TheVisibleWalkFromAHiddenNodeGoesForward) {
  TBaseTreeNodeEx* e = tree.AddChild(u"E", a, nullptr);
  tree.Expand(a, false);
  c->SetVisible(false);
  EXPECT_EQ(tree.GetNextVisible(c, true), e);
  EXPECT_EQ(tree.GetNextVisible(c, false), e);
  e->SetVisible(false);
  EXPECT_EQ(tree.GetNextVisible(c, true), d);
  // Under a collapsed parent every child is hidden from the rows.
  tree.Collapse(a, false);
  EXPECT_EQ(tree.GetNextVisible(b, true), d);
}

// The shown parent of a node under a collapsed one is the nearest expanded
// ancestor: a collapsed node's children are not its rows. Without counting
// collapsed nodes the nearest visible ancestor is the answer.
TEST_F(TreeList, TheShownParentClimbsPastCollapsedAncestors) {
  // A > B > C > X, with E after B under A.
  TBaseTreeNodeEx* cc = tree.AddChild(u"CC", b, nullptr);
  TBaseTreeNodeEx* x = tree.AddChild(u"X", cc, nullptr);
  tree.AddChild(u"E", a, nullptr);
  tree.Expand(a, false);
  tree.Collapse(b, false);
  cc->SetVisible(false);
  EXPECT_EQ(tree.GetParentVisible(cc, true), a);
  EXPECT_EQ(tree.GetParentVisible(x, true), a);
  EXPECT_EQ(tree.GetParentVisible(x, false), b);
  EXPECT_EQ(tree.GetParentVisible(b, true), a);
  EXPECT_EQ(tree.GetParentVisible(a, true), tree.Root());
  tree.Collapse(a, false);
  EXPECT_EQ(tree.GetParentVisible(x, true), tree.Root());
  // The walk from a node under the collapsed branch goes on after it.
  tree.Expand(a, false);
  EXPECT_EQ(tree.GetNextVisible(x, true), c);
  EXPECT_EQ(tree.GetNextVisible(cc, true), c);
  EXPECT_EQ(Walk(true, true), (Texts{u"A", u"B", u"C", u"E", u"D"}));
  EXPECT_EQ(Walk(true, false), (Texts{u"A", u"B", u"C", u"E", u"D"})) << "X is under the hidden CC";
}

TEST_F(TreeList, ExchangingOutsideTheChildrenIsRefused) {
  EXPECT_THROW(a->ExchangeChildren(0, 2), rtl::EListError);
  EXPECT_THROW(a->ExchangeChildren(-1, 1), rtl::EListError);
  EXPECT_EQ(Children(a), (Texts{u"B", u"C"}));
  a->ExchangeChildren(0, 1);
  EXPECT_EQ(Children(a), (Texts{u"C", u"B"}));
}

}  // namespace

namespace {

// Keys of mixed kinds give comparisons that are no order: sorting by one
// still keeps every child exactly once, and by an order still sorts.
TEST_F(TreeList, SortingByNoOrderKeepsEveryChild) {
  for (int i = 0; i < 20; ++i) tree.AddChild(rtl::IntToStr(i), a, nullptr);
  tree.SortData(
      [](TBaseTreeNodeEx* A, TBaseTreeNodeEx*, int) { return static_cast<int>(A->Text().size()) - 100; }, 0,
      true);
  std::vector<String> texts = Children(a);
  std::sort(texts.begin(), texts.end());
  Texts expected{u"B", u"C"};
  for (int i = 0; i < 20; ++i) expected.push_back(rtl::IntToStr(i));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
  tree.SortData([](TBaseTreeNodeEx* A, TBaseTreeNodeEx* B, int) { return A->Text().compare(B->Text()); }, 0,
                true);
  EXPECT_EQ(Children(a), expected);
}

}  // namespace

namespace {

// The expanded-state handlers may delete nodes, the one being expanded
// among them: expanding and collapsing stop there and touch no freed node
// (run under ASan).
TEST_F(TreeList, AHandlerThatDeletesNodesEndsTheExpandingWalk) {
  for (const bool changing : {false, true}) {
    for (const bool expand : {true, false}) {
      SCOPED_TRACE(std::string(changing ? "changing" : "changed") + (expand ? " expand" : " collapse"));
      tree.OnExpandedChanged = nullptr;
      tree.OnExpandedChanging = nullptr;
      tree.Clear();
      a = tree.AddChild(u"A", nullptr, nullptr);
      b = tree.AddChild(u"B", a, nullptr);
      tree.AddChild(u"C", b, nullptr);
      d = tree.AddChild(u"D", nullptr, nullptr);
      tree.AddChild(u"E", d, nullptr);
      if (!expand) tree.Expand(nullptr, true);
      int calls = 0;
      auto strike = [&] {
        if (++calls == 1) tree.Clear();
      };
      if (changing)
        tree.OnExpandedChanging = [&](TBaseTreeNodeEx*) {
          strike();
          return true;
        };
      else
        tree.OnExpandedChanged = [&](TBaseTreeNodeEx*) { strike(); };
      if (expand)
        tree.Expand(nullptr, true);
      else
        tree.Collapse(nullptr, true);
      EXPECT_EQ(calls, 1);
      EXPECT_EQ(tree.Root()->Count(), 0);
    }
  }
  tree.OnExpandedChanged = nullptr;
  tree.OnExpandedChanging = nullptr;
  // Without deletions every node is walked.
  a = tree.AddChild(u"A", nullptr, nullptr);
  b = tree.AddChild(u"B", a, nullptr);
  tree.AddChild(u"C", b, nullptr);
  tree.Expand(nullptr, true);
  EXPECT_TRUE(a->Expanded());
  EXPECT_TRUE(b->Expanded());
}

}  // namespace
