// Typed property sets, the handle registry and the C property suite.
#include "internal.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <shared_mutex>
#include <sstream>
#include <stdexcept>

namespace khost {
namespace detail {

namespace {
// Lookups take the lock shared and changes take it exclusively, so many threads can check handles
// at once.
std::shared_mutex& registryMutex() {
  static std::shared_mutex m;
  return m;
}
// Maps an address to a bitmask of Kind flags, so one address can be registered as several kinds.
// The map is never freed, so it outlives static destructors, as noted.
std::unordered_map<const void*, unsigned>& registry() {
  static auto* r = new std::unordered_map<const void*, unsigned>();  // outlives static destructors
  return *r;
}
}  // namespace

void registerHandle(const void* p, Kind k) {
  std::unique_lock<std::shared_mutex> lock(registryMutex());
  // A new entry starts at 0, and the Kind flag is ORed in.
  registry()[p] |= k;
}

// Clears only k's bit and erases the entry once no bits remain. An unknown pointer is ignored.
void unregisterHandle(const void* p, Kind k) {
  std::unique_lock<std::shared_mutex> lock(registryMutex());
  auto it = registry().find(p);
  if (it == registry().end()) return;
  it->second &= ~static_cast<unsigned>(k);
  if (it->second == 0) registry().erase(it);
}

// Null is never a handle. The result is true only when the address carries k's bit.
bool isHandle(const void* p, Kind k) {
  if (!p) return false;
  std::shared_lock<std::shared_mutex> lock(registryMutex());
  auto it = registry().find(p);
  return it != registry().end() && (it->second & k) != 0;
}

}  // namespace detail

namespace {

// One named property. Only the vector matching type is used, and dim() is that vector's length.
struct Prop {
  std::string name;
  PropertySet::Type type = PropertySet::Type::Int;
  std::vector<int> i;
  std::vector<double> d;
  // Shared immutable strings: the char* a plug-in got stays valid while the set
  // grows or is copied.
  std::vector<std::shared_ptr<const std::string>> s;
  std::vector<void*> p;

  int dim() const {
    switch (type) {
      case PropertySet::Type::Int: return static_cast<int>(i.size());
      case PropertySet::Type::Double: return static_cast<int>(d.size());
      case PropertySet::Type::String: return static_cast<int>(s.size());
      case PropertySet::Type::Pointer: return static_cast<int>(p.size());
    }
    return 0;
  }
  // New slots are filled with 0, 0.0, null or an empty string.
  void resize(int n) {
    switch (type) {
      case PropertySet::Type::Int: i.resize(n, 0); break;
      case PropertySet::Type::Double: d.resize(n, 0.0); break;
      case PropertySet::Type::String:
        while (static_cast<int>(s.size()) < n) s.push_back(std::make_shared<const std::string>());
        s.resize(n);
        break;
      case PropertySet::Type::Pointer: p.resize(n, nullptr); break;
    }
  }
};

const char* typeName(PropertySet::Type t) {
  switch (t) {
    case PropertySet::Type::Int: return "int";
    case PropertySet::Type::Double: return "double";
    case PropertySet::Type::String: return "string";
    case PropertySet::Type::Pointer: return "pointer";
  }
  return "";
}

// Maps a C++ value type to its Type tag and storage vector for the templated suite functions.
// Strings are handled separately because they are stored through shared pointers.
template <class T>
struct TypeOf;
template <>
struct TypeOf<int> {
  static constexpr PropertySet::Type value = PropertySet::Type::Int;
  static std::vector<int>& vec(Prop& p) { return p.i; }
};
template <>
struct TypeOf<double> {
  static constexpr PropertySet::Type value = PropertySet::Type::Double;
  static std::vector<double>& vec(Prop& p) { return p.d; }
};
template <>
struct TypeOf<void*> {
  static constexpr PropertySet::Type value = PropertySet::Type::Pointer;
  static std::vector<void*>& vec(Prop& p) { return p.p; }
};

}  // namespace

// Properties are kept in insertion order in props, and index maps each name to its position.
struct PropertySet::Data {
  mutable std::mutex m;
  std::vector<Prop> props;
  // Must always match positions in props. erase rebuilds it after shifting elements.
  std::unordered_map<std::string, size_t> index;
  Access access = Access::Open;
  // When set, C-suite reads of missing properties succeed with zero, null or empty values.
  bool lenient = false;
  // Names the C suite refuses to write on this set, whatever its access.
  std::vector<std::string> rejected;
  // The values reset() restores. The pointer is shared, so copies of the set keep the same
  // snapshot.
  std::shared_ptr<const std::vector<Prop>> defaults;

  // The returned pointer addresses an element of props. It is invalidated when make appends, so it
  // is used only under the lock and not kept across a make.
  Prop* find(const std::string& name) {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &props[it->second];
  }
  const Prop* find(const std::string& name) const {
    auto it = index.find(name);
    return it == index.end() ? nullptr : &props[it->second];
  }
  // Creates or retypes (values cleared).
  Prop& make(const std::string& name, Type t) {
    // An existing property of the same type keeps its values. One of another type is replaced by
    // an empty property: an int "x" = {1,2} made as Double ends up with dimension 0.
    Prop* p = find(name);
    if (p) {
      if (p->type != t) {
        *p = Prop();
        p->name = name;
        p->type = t;
      }
      return *p;
    }
    index[name] = props.size();
    props.emplace_back();
    props.back().name = name;
    props.back().type = t;
    return props.back();
  }
  void erase(const std::string& name) {
    auto it = index.find(name);
    if (it == index.end()) return;
    // Removing an element shifts every later one down, so the whole index is rebuilt, costing time
    // proportional to the set's size.
    props.erase(props.begin() + static_cast<long>(it->second));
    index.clear();
    for (size_t k = 0; k < props.size(); ++k) index[props[k].name] = k;
  }
  // Copies everything except the mutex. Strings are shared, not duplicated, so char* values
  // already given out stay valid.
  void copyFrom(const Data& o) {
    props = o.props;
    index = o.index;
    access = o.access;
    lenient = o.lenient;
    rejected = o.rejected;
    defaults = o.defaults;
  }
};

// Registers this address so fromHandle will accept it.
PropertySet::PropertySet() : d_(new Data) { detail::registerHandle(this, detail::kProps); }

// Only the source is locked. The copy has its own address and so gets its own registration.
PropertySet::PropertySet(const PropertySet& o) : d_(new Data) {
  {
    std::lock_guard<std::mutex> lock(o.d_->m);
    d_->copyFrom(*o.d_);
  }
  detail::registerHandle(this, detail::kProps);
}

// The source is copied into tmp under its lock, and that lock is released before this set's lock
// is taken. Two sets assigned to each other at once therefore never hold both locks.
PropertySet& PropertySet::operator=(const PropertySet& o) {
  if (this == &o) return *this;
  Data tmp;
  {
    std::lock_guard<std::mutex> lock(o.d_->m);
    tmp.copyFrom(*o.d_);
  }
  std::lock_guard<std::mutex> lock(d_->m);
  d_->copyFrom(tmp);
  return *this;
}

// After this, fromHandle rejects the address.
PropertySet::~PropertySet() { detail::unregisterHandle(this, detail::kProps); }

bool PropertySet::has(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return d_->find(name) != nullptr;
}

// Returns 0 for a missing property.
int PropertySet::dimension(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  const Prop* p = d_->find(name);
  return p ? p->dim() : 0;
}

std::string PropertySet::type(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  const Prop* p = d_->find(name);
  return p ? typeName(p->type) : "";
}

std::vector<std::string> PropertySet::names() const {
  std::lock_guard<std::mutex> lock(d_->m);
  std::vector<std::string> out;
  out.reserve(d_->props.size());
  for (const Prop& p : d_->props) out.push_back(p.name);
  return out;
}

namespace {
// Throws out_of_range for a missing name, a wrong type or a bad index. Calling getInt("x", 2) on a
// two-element int property gives "property x has no index 2".
const Prop& need(const PropertySet::Type t, const Prop* p, const std::string& name, int i) {
  if (!p) throw std::out_of_range("no property " + name);
  if (p->type != t)
    throw std::out_of_range("property " + name + " is " + typeName(p->type) + ", not " + typeName(t));
  if (i < 0 || i >= p->dim())
    throw std::out_of_range("property " + name + " has no index " + std::to_string(i));
  return *p;
}
const Prop& needAll(const PropertySet::Type t, const Prop* p, const std::string& name) {
  if (!p) throw std::out_of_range("no property " + name);
  if (p->type != t)
    throw std::out_of_range("property " + name + " is " + typeName(p->type) + ", not " + typeName(t));
  return *p;
}
}  // namespace

// The C++ getters always throw on missing names; the lenient flag affects only the C suite.
int PropertySet::getInt(const std::string& name, int i) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return need(Type::Int, d_->find(name), name, i).i[i];
}
double PropertySet::getDouble(const std::string& name, int i) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return need(Type::Double, d_->find(name), name, i).d[i];
}
std::string PropertySet::getString(const std::string& name, int i) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return *need(Type::String, d_->find(name), name, i).s[i];
}
void* PropertySet::getPointer(const std::string& name, int i) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return need(Type::Pointer, d_->find(name), name, i).p[i];
}
std::vector<int> PropertySet::getInts(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return needAll(Type::Int, d_->find(name), name).i;
}
std::vector<double> PropertySet::getDoubles(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return needAll(Type::Double, d_->find(name), name).d;
}
std::vector<std::string> PropertySet::getStrings(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  std::vector<std::string> out;
  for (const auto& s : needAll(Type::String, d_->find(name), name).s) out.push_back(*s);
  return out;
}
std::vector<void*> PropertySet::getPointers(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  return needAll(Type::Pointer, d_->find(name), name).p;
}

namespace {
// Only negative indices are rejected here. Larger ones grow the property.
void checkIndex(int index) {
  if (index < 0) throw std::out_of_range("negative property index");
}
}  // namespace

// Creates or retypes the property and pads up to the index with zeros, so setInt("n", 7, 3) on a
// new name gives {0,0,0,7}. The C++ setters ignore access and the rejected list.
void PropertySet::setInt(const std::string& name, int v, int index) {
  checkIndex(index);
  std::lock_guard<std::mutex> lock(d_->m);
  Prop& p = d_->make(name, Type::Int);
  if (index >= p.dim()) p.resize(index + 1);
  p.i[index] = v;
}
void PropertySet::setDouble(const std::string& name, double v, int index) {
  checkIndex(index);
  std::lock_guard<std::mutex> lock(d_->m);
  Prop& p = d_->make(name, Type::Double);
  if (index >= p.dim()) p.resize(index + 1);
  p.d[index] = v;
}
void PropertySet::setString(const std::string& name, const std::string& v, int index) {
  checkIndex(index);
  std::lock_guard<std::mutex> lock(d_->m);
  Prop& p = d_->make(name, Type::String);
  if (index >= p.dim()) p.resize(index + 1);
  p.s[index] = std::make_shared<const std::string>(v);
}
void PropertySet::setPointer(const std::string& name, void* v, int index) {
  checkIndex(index);
  std::lock_guard<std::mutex> lock(d_->m);
  Prop& p = d_->make(name, Type::Pointer);
  if (index >= p.dim()) p.resize(index + 1);
  p.p[index] = v;
}
// Replaces the whole vector, so the dimension becomes v's length.
void PropertySet::setInts(const std::string& name, const std::vector<int>& v) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->make(name, Type::Int).i = v;
}
void PropertySet::setDoubles(const std::string& name, const std::vector<double>& v) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->make(name, Type::Double).d = v;
}
// Every slot gets a fresh shared string. Old strings are freed once no copy of the set still holds
// them.
void PropertySet::setStrings(const std::string& name, const std::vector<std::string>& v) {
  std::lock_guard<std::mutex> lock(d_->m);
  Prop& p = d_->make(name, Type::String);
  p.s.clear();
  for (const auto& s : v) p.s.push_back(std::make_shared<const std::string>(s));
}
void PropertySet::setPointers(const std::string& name, const std::vector<void*>& v) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->make(name, Type::Pointer).p = v;
}
void PropertySet::erase(const std::string& name) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->erase(name);
}

// Values are joined with ", ". Doubles use %.9g, strings are quoted and null pointers print as
// null. A missing name gives "".
std::string PropertySet::format(const std::string& name) const {
  std::lock_guard<std::mutex> lock(d_->m);
  const Prop* p = d_->find(name);
  if (!p) return "";
  std::ostringstream os;
  for (int k = 0; k < p->dim(); ++k) {
    if (k) os << ", ";
    switch (p->type) {
      case Type::Int: os << p->i[k]; break;
      case Type::Double: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.9g", p->d[k]);
        os << buf;
        break;
      }
      case Type::String: os << '"' << *p->s[k] << '"'; break;
      case Type::Pointer:
        if (p->p[k]) os << p->p[k];
        else os << "null";
        break;
    }
  }
  return os.str();
}

// The handle is just this object's address, which the constructors register as kProps.
OfxPropertySetHandle PropertySet::handle() const {
  return reinterpret_cast<OfxPropertySetHandle>(const_cast<PropertySet*>(this));
}

// Returns the set only if h is a currently registered kProps address.
PropertySet* PropertySet::fromHandle(OfxPropertySetHandle h) {
  return detail::lookup<PropertySet>(h, detail::kProps);
}

void PropertySet::setAccess(Access a) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->access = a;
}
PropertySet::Access PropertySet::access() const {
  std::lock_guard<std::mutex> lock(d_->m);
  return d_->access;
}
void PropertySet::setLenientReads(bool lenient) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->lenient = lenient;
}
void PropertySet::rejectOnSet(const std::vector<std::string>& names) {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->rejected = names;
}
// Copies the current properties as the values reset() restores. A later call replaces the
// snapshot, and properties added afterwards have no default.
void PropertySet::snapshotDefaults() {
  std::lock_guard<std::mutex> lock(d_->m);
  d_->defaults = std::make_shared<const std::vector<Prop>>(d_->props);
}

// ---------------------------------------------------------------------------
// The C suite
// ---------------------------------------------------------------------------

namespace detail {

// Implements the C property suite over PropertySet's data. Each entry validates the handle, takes
// the set's lock, and turns exceptions into status codes instead of letting them reach C callers.
struct PropAccess {
  using Type = PropertySet::Type;
  using Access = PropertySet::Access;
  using Data = PropertySet::Data;

  static Data* data(OfxPropertySetHandle h) {
    PropertySet* ps = PropertySet::fromHandle(h);
    return ps ? ps->d_.get() : nullptr;
  }

  // Finds or (on open sets) creates the property to write index..index+count-1.
  static OfxStatus writable(Data& d, const char* name, Type t, int index, int count, Prop** out) {
    if (!name) return kOfxStatErrUnknown;
    // Checked first, so even an open set refuses these names.
    if (std::find(d.rejected.begin(), d.rejected.end(), name) != d.rejected.end()) return kOfxStatErrUnknown;
    Prop* p = d.find(name);
    // A read-only set answers kOfxStatErrValue for names it has and kOfxStatErrUnknown for others.
    if (d.access == Access::ReadOnly) return p ? kOfxStatErrValue : kOfxStatErrUnknown;
    if (index < 0 || count < 0) return kOfxStatErrBadIndex;
    if (!p) {
      // Sets that are neither Open nor ReadOnly can change existing properties but cannot gain new
      // ones.
      if (d.access != Access::Open) return kOfxStatErrUnknown;
      if (index != 0) return kOfxStatErrBadIndex;
      p = &d.make(name, t);
    } else if (p->type != t) {
      return kOfxStatErrValue;
    }
    // Appending right after the end is how plug-ins fill variable-length properties.
    if (index > p->dim()) return kOfxStatErrBadIndex;
    // With dimension 2, index 2 grows the property to 3, while index 3 was already refused as a
    // gap.
    if (index + count > p->dim()) p->resize(index + count);
    *out = p;
    return kOfxStatOK;
  }

  // Running out of memory maps to kOfxStatErrMemory, and any other exception to kOfxStatErrFatal.
  template <class T>
  static OfxStatus set(OfxPropertySetHandle h, const char* name, int index, T v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      std::lock_guard<std::mutex> lock(d->m);
      Prop* p = nullptr;
      OfxStatus st = writable(*d, name, TypeOf<T>::value, index, 1, &p);
      if (st != kOfxStatOK) return st;
      TypeOf<T>::vec(*p)[index] = v;
      return kOfxStatOK;
    } catch (const std::bad_alloc&) {
      return kOfxStatErrMemory;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  static OfxStatus setString(OfxPropertySetHandle h, const char* name, int index, const char* v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      // A null string is refused before the lock is taken.
      if (!v) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      Prop* p = nullptr;
      OfxStatus st = writable(*d, name, Type::String, index, 1, &p);
      if (st != kOfxStatOK) return st;
      p->s[index] = std::make_shared<const std::string>(v);
      return kOfxStatOK;
    } catch (const std::bad_alloc&) {
      return kOfxStatErrMemory;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  // Writes from index 0. It never shrinks the property: writing 2 values into a 5-element property
  // leaves elements 2 to 4 as they were. A count of 0 with a null array is accepted.
  template <class T>
  static OfxStatus setN(OfxPropertySetHandle h, const char* name, int count, const T* v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (count > 0 && !v) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      Prop* p = nullptr;
      OfxStatus st = writable(*d, name, TypeOf<T>::value, 0, count, &p);
      if (st != kOfxStatOK) return st;
      for (int k = 0; k < count; ++k) TypeOf<T>::vec(*p)[k] = v[k];
      return kOfxStatOK;
    } catch (const std::bad_alloc&) {
      return kOfxStatErrMemory;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  static OfxStatus setStringN(OfxPropertySetHandle h, const char* name, int count, const char* const* v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (count > 0 && !v) return kOfxStatErrValue;
      // Every pointer is checked before locking, so one null entry rejects the whole write with
      // nothing changed.
      for (int k = 0; k < count; ++k)
        if (!v[k]) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      Prop* p = nullptr;
      OfxStatus st = writable(*d, name, Type::String, 0, count, &p);
      if (st != kOfxStatOK) return st;
      for (int k = 0; k < count; ++k) p->s[k] = std::make_shared<const std::string>(v[k]);
      return kOfxStatOK;
    } catch (const std::bad_alloc&) {
      return kOfxStatErrMemory;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  // Finds the property to read index..index+count-1. *missing: read as zero (lenient sets).
  static OfxStatus readable(const Data& d, const char* name, Type t, int index, int count, const Prop** out,
                            bool* missing) {
    *missing = false;
    // Leniency covers only missing names. A wrong type or an out-of-range index still fails: with
    // dimension 2, index 1 with count 1 succeeds, while index 2 gives kOfxStatErrBadIndex.
    if (!name) return kOfxStatErrUnknown;
    const Prop* p = d.find(name);
    if (!p) {
      if (!d.lenient) return kOfxStatErrUnknown;
      *missing = true;
      return kOfxStatOK;
    }
    if (p->type != t) return kOfxStatErrValue;
    if (index < 0 || count < 0 || index + count > p->dim()) return kOfxStatErrBadIndex;
    *out = p;
    return kOfxStatOK;
  }

  template <class T>
  static OfxStatus get(OfxPropertySetHandle h, const char* name, int index, T* v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (!v) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      const Prop* p = nullptr;
      bool missing = false;
      OfxStatus st = readable(*d, name, TypeOf<T>::value, index, 1, &p, &missing);
      if (st != kOfxStatOK) return st;
      *v = missing ? T() : TypeOf<T>::vec(const_cast<Prop&>(*p))[index];
      return kOfxStatOK;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  static OfxStatus getString(OfxPropertySetHandle h, const char* name, int index, char** v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (!v) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      const Prop* p = nullptr;
      bool missing = false;
      OfxStatus st = readable(*d, name, Type::String, index, 1, &p, &missing);
      if (st != kOfxStatOK) return st;
      // A single static buffer serves as the empty string for every missing-property read.
      static char empty[1] = {0};
      *v = missing ? empty : const_cast<char*>(p->s[index]->c_str());
      return kOfxStatOK;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  template <class T>
  static OfxStatus getN(OfxPropertySetHandle h, const char* name, int count, T* v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (count > 0 && !v) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      const Prop* p = nullptr;
      bool missing = false;
      OfxStatus st = readable(*d, name, TypeOf<T>::value, 0, count, &p, &missing);
      if (st != kOfxStatOK) return st;
      for (int k = 0; k < count; ++k) v[k] = missing ? T() : TypeOf<T>::vec(const_cast<Prop&>(*p))[k];
      return kOfxStatOK;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  static OfxStatus getStringN(OfxPropertySetHandle h, const char* name, int count, char** v) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (count > 0 && !v) return kOfxStatErrValue;
      std::lock_guard<std::mutex> lock(d->m);
      const Prop* p = nullptr;
      bool missing = false;
      OfxStatus st = readable(*d, name, Type::String, 0, count, &p, &missing);
      if (st != kOfxStatOK) return st;
      static char empty[1] = {0};
      for (int k = 0; k < count; ++k) v[k] = missing ? empty : const_cast<char*>(p->s[k]->c_str());
      return kOfxStatOK;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  // A missing name gives kOfxStatErrUnknown and a read-only set gives kOfxStatErrValue. If the
  // snapshot holds the name, its values and type are restored. Otherwise the call succeeds without
  // changing anything.
  static OfxStatus reset(OfxPropertySetHandle h, const char* name) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (!name) return kOfxStatErrUnknown;
      std::lock_guard<std::mutex> lock(d->m);
      Prop* p = d->find(name);
      if (!p) return kOfxStatErrUnknown;
      if (d->access == Access::ReadOnly) return kOfxStatErrValue;
      if (d->defaults) {
        // The snapshot is searched linearly by name.
        for (const Prop& def : *d->defaults)
          if (def.name == name) {
            *p = def;
            return kOfxStatOK;
          }
      }
      return kOfxStatOK;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }

  static OfxStatus dimension(OfxPropertySetHandle h, const char* name, int* count) {
    try {
      Data* d = data(h);
      if (!d) return kOfxStatErrBadHandle;
      if (!count) return kOfxStatErrValue;
      if (!name) return kOfxStatErrUnknown;
      std::lock_guard<std::mutex> lock(d->m);
      const Prop* p = d->find(name);
      if (!p) {
        // On a lenient set, a missing property reports dimension 0 instead of failing.
        if (!d->lenient) return kOfxStatErrUnknown;
        *count = 0;
        return kOfxStatOK;
      }
      *count = p->dim();
      return kOfxStatOK;
    } catch (...) {
      return kOfxStatErrFatal;
    }
  }
};

}  // namespace detail

namespace {
using PA = detail::PropAccess;

// The lambdas must follow OfxPropertySuiteV1's field order: the four single setters, the four
// array setters, the four single getters, the four array getters, then reset and dimension.
// Lambdas without captures convert to the plain function pointers the struct holds.
const OfxPropertySuiteV1 kPropertySuite = {
    [](OfxPropertySetHandle h, const char* n, int i, void* v) { return PA::set<void*>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, const char* v) { return PA::setString(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, double v) { return PA::set<double>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, int v) { return PA::set<int>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int c, void* const* v) {
      // const_cast lets the array be passed as void* values; setN only reads from it.
      return PA::setN<void*>(h, n, c, const_cast<void**>(v));
    },
    [](OfxPropertySetHandle h, const char* n, int c, const char* const* v) { return PA::setStringN(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const double* v) { return PA::setN<double>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, const int* v) { return PA::setN<int>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int i, void** v) { return PA::get<void*>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, char** v) { return PA::getString(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, double* v) { return PA::get<double>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int i, int* v) { return PA::get<int>(h, n, i, v); },
    [](OfxPropertySetHandle h, const char* n, int c, void** v) { return PA::getN<void*>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, char** v) { return PA::getStringN(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, double* v) { return PA::getN<double>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n, int c, int* v) { return PA::getN<int>(h, n, c, v); },
    [](OfxPropertySetHandle h, const char* n) { return PA::reset(h, n); },
    [](OfxPropertySetHandle h, const char* n, int* c) { return PA::dimension(h, n, c); },
};
}  // namespace

// Every call returns the address of the same static table, which lives for the whole program.
const OfxPropertySuiteV1* propertySuite() { return &kPropertySuite; }

}  // namespace khost
