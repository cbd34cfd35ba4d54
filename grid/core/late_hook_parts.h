// Parts of an object that its constructor makes through virtual create hooks.
//
// A constructor's calls of its own virtual functions reach the class being
// built, never the overrides of a class derived from it, so a derived class's
// hooks would be ignored. The parts are therefore looked at again at their
// first use once a further class stands behind the object (its dynamic type
// has changed since they were made) and made again through the hooks then,
// taking over the state of the ones they replace. A type seen before (the
// object on its way down through its destructors) makes nothing again.
#pragma once

#include <memory>
#include <typeinfo>
#include <vector>

namespace grid {

class TLateHookParts {
 public:
  // The type the parts were first made for.
  void Made(const std::type_info& For) {
    FMadeFor = &For;
    FSeen.assign(1, &For);
  }
  // True once for each new type the object shows; the caller then remakes.
  bool Due(const std::type_info& Now) {
    if (FGoing || !FMadeFor || &Now == FMadeFor || Now == *FMadeFor) return false;
    for (const std::type_info* seen : FSeen)
      if (*seen == Now) return false;
    FSeen.push_back(&Now);
    FMadeFor = &Now;
    return true;
  }
  // The object is being torn down: its parts stay as they are.
  void Going() { FGoing = true; }

  // Replaces Part with what Make gives when that is of another class,
  // carrying the old part's state over; an answer of the same class is
  // dropped, so a hook that was not overridden changes nothing.
  template <class T, class F>
  static bool Remake(std::unique_ptr<T>& Part, F Make) {
    std::unique_ptr<T> fresh(Make());
    if (!fresh) return false;
    if (Part && typeid(*fresh) == typeid(*Part)) return false;
    if (Part) fresh->Assign(Part.get());
    Part = std::move(fresh);
    return true;
  }

 private:
  const std::type_info* FMadeFor = nullptr;
  std::vector<const std::type_info*> FSeen;
  bool FGoing = false;
};

}  // namespace grid
