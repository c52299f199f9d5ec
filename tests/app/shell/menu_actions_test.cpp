#include "shell/menu_actions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(AttachmentsMenuActionTest, LateReleaseKeepsTheNewerRegistration)
{
    AttachmentsMenuAction holder(nullptr);
    QSignalSpy changed(&holder, &AttachmentsMenuAction::changed);
    int ranOld = 0;
    int ranNew = 0;
    const MenuAction old = makeMenuAction([&] { ++ranOld; });
    const MenuAction newer = makeMenuAction([&] { ++ranNew; });

    holder.registerAction(old);
    holder.registerAction(newer);
    holder.release(old); // the first registration goes away after the second arrived
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(holder.action(), newer);

    holder.trigger();
    EXPECT_EQ(ranOld, 0);
    EXPECT_EQ(ranNew, 1);

    holder.release(newer);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(holder.hasAction());
    holder.trigger(); // nothing to run
    EXPECT_EQ(ranNew, 1);
}

TEST(AttachmentsMenuActionTest, AnActionMayReleaseItselfWhileRunning)
{
    AttachmentsMenuAction holder(nullptr);
    std::weak_ptr<const std::function<void()>> self;
    bool ran = false;
    MenuAction action = makeMenuAction([&] {
        holder.release(self.lock());
        ran = true;
    });
    self = action;
    holder.registerAction(action);
    action.reset(); // the holder keeps the only reference

    holder.trigger();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(holder.hasAction());
}

TEST(AttachmentsMenuActionTest, DisposedHolderIgnoresEverything)
{
    AttachmentsMenuAction holder(nullptr);
    const MenuAction kept = makeMenuAction([] {});
    holder.registerAction(kept);
    QSignalSpy changed(&holder, &AttachmentsMenuAction::changed);

    holder.dispose();
    holder.release(kept);
    holder.registerAction(makeMenuAction([] {}));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(holder.action(), kept);
}

TEST(FindMenuActionTest, OnlyANewPairNotifies)
{
    FindMenuAction holder(nullptr);
    QSignalSpy changed(&holder, &FindMenuAction::changed);
    int steps = 0;
    const MenuAction next = makeMenuAction([&] { steps += 1; });
    const MenuAction previous = makeMenuAction([&] { steps -= 10; });

    holder.set(next, previous);
    holder.set(next, previous);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(holder.hasNext());
    EXPECT_TRUE(holder.hasPrevious());
    holder.triggerNext();
    holder.triggerPrevious();
    EXPECT_EQ(steps, -9);

    holder.set(next, nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(holder.hasPrevious());

    holder.set(MenuAction(), MenuAction());
    holder.set(MenuAction(), MenuAction());
    EXPECT_EQ(changed.count(), 3);
    EXPECT_FALSE(holder.hasNext());
    holder.triggerNext();
    EXPECT_EQ(steps, -9);
}

TEST(FindMenuActionTest, DisposedHolderIgnoresSet)
{
    FindMenuAction holder(nullptr);
    const MenuAction next = makeMenuAction([] {});
    holder.set(next, nullptr);
    QSignalSpy changed(&holder, &FindMenuAction::changed);

    holder.dispose();
    holder.set(MenuAction(), MenuAction());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(holder.next(), next);
}

} // namespace
