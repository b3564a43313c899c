// CObject: the common base of the framework's windows and of the library's
// model objects; it gives every object a virtual destructor.
#pragma once

class CObject {
 public:
  CObject() = default;
  CObject(const CObject&) = delete;
  CObject& operator=(const CObject&) = delete;
  virtual ~CObject() = default;
};
