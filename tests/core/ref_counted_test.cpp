/*
 * Checks RefHolder's counting on RefCounted objects: assign and the pointer constructor add one
 * reference, assign or reset drops the old one, and an object is deleted once its count is back to
 * zero. Probe reports its own destruction, so each test sees when that happens.
 */
#include "tesmora/core/ref_counted.h"

#include <gtest/gtest.h>

namespace {

// Tells the test when it is destroyed and what the count of a watched object was then.
class Probe : public RefCounted {
public:
    // Keeps a reference to the test's flag, so the flag must outlive the probe.
    explicit Probe(bool& destroyed) : destroyed(destroyed) {}
    // Reading watched's count here shows how many references it had at the moment this probe died.
    ~Probe() override {
        destroyed = true;
        if (watched != nullptr) {
            *watchedCountAtDeath = watched->refCount();
        }
    }

    bool& destroyed;
    const RefCounted* watched = nullptr;
    int* watchedCountAtDeath = nullptr;
};

// Two fresh objects, A and B, on the heap.
struct RefCountedTest : testing::Test {
    bool aGone = false;
    bool bGone = false;
    // Both start with a count of 0, and a test that never hands one of them to a holder must
    // delete it itself.
    Probe* a = new Probe(aGone);
    Probe* b = new Probe(bGone);
};

}  // namespace

TEST_F(RefCountedTest, OneHolderOwnsAFreshObject) {
    EXPECT_EQ(a->refCount(), 0);
    {
        RefHolder<Probe> holder;
        holder.assign(a);
        EXPECT_EQ(a->refCount(), 1);
        EXPECT_EQ(holder.get(), a);
    }
    EXPECT_TRUE(aGone);
    delete b;  // never held: nothing else destroys it
}

TEST_F(RefCountedTest, AssigningTheHeldObjectChangesNothing) {
    RefHolder<Probe> only;
    only.assign(a);
    // Assigning the same pointer again neither adds a reference nor releases the object.
    only.assign(a);
    EXPECT_FALSE(aGone);
    EXPECT_EQ(a->refCount(), 1);
    delete b;
}

TEST_F(RefCountedTest, AssigningNullReleasesAndEmpties) {
    RefHolder<Probe> holder;
    holder.assign(a);
    holder.assign(nullptr);
    EXPECT_TRUE(aGone);
    EXPECT_EQ(holder.get(), nullptr);
    holder.assign(nullptr);  // empty stays empty
    EXPECT_EQ(holder.get(), nullptr);
    delete b;
}

TEST_F(RefCountedTest, TwoHoldersShareOneObject) {
    RefHolder<Probe> first(a);
    {
        RefHolder<Probe> second;
        second.assign(a);
        EXPECT_EQ(a->refCount(), 2);
    }
    EXPECT_FALSE(aGone);
    EXPECT_EQ(a->refCount(), 1);
    // Moving the last holder of a over to b deletes a and gives b its single reference.
    first.assign(b);
    EXPECT_TRUE(aGone);
    EXPECT_EQ(b->refCount(), 1);
}

TEST_F(RefCountedTest, HolderFromPointerCountsLikeAssign) {
    RefHolder<Probe> built(a);
    RefHolder<Probe> assigned;
    assigned.assign(b);
    // Both reach 1, and their holders delete both when the test ends.
    EXPECT_EQ(a->refCount(), b->refCount());
    RefHolder<Probe> none(nullptr);
    EXPECT_EQ(none.get(), nullptr);
}

TEST_F(RefCountedTest, OldObjectIsReleasedBeforeTheNewOneGainsItsReference) {
    RefHolder<Probe> keepB(b);
    RefHolder<Probe> holder(a);
    int bCountWhenAWentAway = -1;
    a->watched = b;
    a->watchedCountAtDeath = &bCountWhenAWentAway;
    // keepB already holds b, so b's count at a's death tells the two orders apart: 1 if a goes
    // first, 2 if b is counted first.
    holder.assign(b);
    EXPECT_TRUE(aGone);
    EXPECT_EQ(bCountWhenAWentAway, 1);  // only keepB's reference yet
    EXPECT_EQ(b->refCount(), 2);
}

TEST(RefHolderTest, MembersNamedCountOrReleaseInTheHeldClassAreNotTheReferenceCount) {
    // A batch has a draw `count` of its own.
    struct Named : Probe {
        using Probe::Probe;
        int32_t count = 4;
        int released = 0;
        void release() { ++released; }
    };
    bool destroyed = false;
    Named* object = new Named(destroyed);
    {
        RefHolder<Named> first(object);
        RefHolder<Named> second;
        second.assign(object);
        EXPECT_EQ(object->refCount(), 2);
        // reset drops one reference and leaves Named's own count and release untouched.
        second.reset();
        EXPECT_EQ(object->refCount(), 1);
        EXPECT_EQ(object->count, 4);
        EXPECT_EQ(object->released, 0);
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);  // by the last holder
}
