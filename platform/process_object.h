#pragma once

// A process-wide object reached through a constant of its own, as in
// `Application->Run()` or `ResourceList->Find(name)`. The object is made on
// first use, so code that runs before main (a registration at namespace scope)
// finds it whatever the link order. A class's header declares its operator*
// and the constant:
//
//   template<>
//   TLResourceList& TProcessObject<TLResourceList>::operator*() const;
//   inline constexpr TProcessObject<TLResourceList> ResourceList {};
//
// and its .cpp alone defines operator*, the object a static inside it, so that
// there is one object in the program.
template<typename T>
struct TProcessObject {
    T& operator*() const;
    T* operator->() const { return &**this; }
};
