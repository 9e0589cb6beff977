#pragma once

// A process-wide object reached through a constant of its own, as in
// `Application->Run()` or `ResourceList->Find(name)`. The object is made on
// first use, so code that runs before main (a registration at namespace scope)
// finds it whatever the link order. Each class defines operator* once, in its
// own .cpp, where the object lives as a function's static:
//
//   template<> TApplication& TProcessObject<TApplication>::operator*() const { ... }
template<typename T>
struct TProcessObject {
    T& operator*() const;
    T* operator->() const { return &**this; }
};
