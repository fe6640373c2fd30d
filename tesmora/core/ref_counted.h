#pragma once
#include <cstdint>

// Base of every shared object. The count is the number of holders pointing at the
// object; the release that brings it to zero deletes the object. Objects are made
// with `new` and handed to a holder at once.
class RefCounted {
public:
    RefCounted() : count(0) {}
    virtual ~RefCounted() {}

    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void release() {
        --count;
        if (count == 0) {
            delete this;
        }
    }

    int32_t refCount() const { return count; }

private:
    template <typename T>
    friend class RefHolder;

    int32_t count;
};

// Holder of one shared object, or none. Typed so that its owner uses it as the
// object it holds.
template <typename T>
class RefHolder {
public:
    RefHolder() : object(nullptr) {}
    explicit RefHolder(T* held) : object(held) {
        if (object != nullptr) {
            addReference(object);
        }
    }
    ~RefHolder() { reset(); }

    // A copy would take no reference of its own.
    RefHolder(const RefHolder&) = delete;
    RefHolder& operator=(const RefHolder&) = delete;

    // The old object is let go before the new one gains its reference.
    void assign(T* next) {
        if (next == object) {
            return;
        }
        if (object != nullptr) {
            releaseReference(object);
        }
        object = next;
        if (object != nullptr) {
            addReference(object);
        }
    }

    void reset() {
        if (object != nullptr) {
            releaseReference(object);
        }
        object = nullptr;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

private:
    // Through the base, so that a member of the same name in T (a batch's draw `count`)
    // is never taken for the reference count.
    static void addReference(RefCounted* counted) { ++counted->count; }
    static void releaseReference(RefCounted* counted) { counted->release(); }

    T* object;
};
