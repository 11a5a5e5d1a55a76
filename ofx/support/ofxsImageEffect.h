// Descriptors, clips, images, parameters, effect instances and plug-in factories.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ofxsCore.h"

namespace OFX {

// ---- Parameter descriptors -------------------------------------------------

class ParamDescriptor {
 public:
  // Wraps the property set the host returned for a defined parameter; the descriptor does not own
  // the handle.
  ParamDescriptor(const std::string& name, OfxPropertySetHandle props) : _name(name), _props(props) {}
  virtual ~ParamDescriptor() = default;
  const std::string& getName() const { return _name; }
  const PropertySet& getPropertySet() const { return _props; }
  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  void setHint(const std::string& hint);

 protected:
  // The name passed to paramDefine; PageParamDescriptor::addChild records it.
  std::string _name;
  PropertySet _props;
};

class DoubleParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
  // Each setter writes the host property immediately and throws on failure; nothing is cached.
  void setDefault(double v);
  void setRange(double min, double max);
  void setDisplayRange(double min, double max);
  void setIncrement(double v);
  void setDoubleType(DoubleTypeEnum t);
};

class ChoiceParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
  void appendOption(const std::string& label, const std::string& hint = std::string());
  void setDefault(int index);
  void setAnimates(bool v);

 private:
  // Next free index of the option property, advanced by each appendOption.
  int _options = 0;
};

class BooleanParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
  void setDefault(bool v);
};

class PageParamDescriptor : public ParamDescriptor {
 public:
  using ParamDescriptor::ParamDescriptor;
  void addChild(const ParamDescriptor& p);

 private:
  // Next free index of the page-child property.
  int _children = 0;
};

// ---- Clip descriptor ---------------------------------------------------------

class ClipDescriptor {
 public:
  ClipDescriptor(const std::string& name, OfxPropertySetHandle props) : _name(name), _props(props) {}
  void addSupportedComponent(PixelComponentEnum c);
  void setTemporalClipAccess(bool v);
  void setSupportsTiles(bool v);
  void setIsMask(bool v);
  const PropertySet& getPropertySet() const { return _props; }

 private:
  std::string _name;
  PropertySet _props;
  // Next free index of the supported-components property.
  int _components = 0;
};

// ---- Effect descriptor -------------------------------------------------------

class ImageEffectDescriptor {
 public:
  // Throws Exception::Suite if the host cannot supply the effect's property set or parameter set.
  explicit ImageEffectDescriptor(OfxImageEffectHandle handle);
  // Not copyable, since it owns the clip and parameter descriptors whose pointers it hands out.
  ImageEffectDescriptor(const ImageEffectDescriptor&) = delete;
  ImageEffectDescriptor& operator=(const ImageEffectDescriptor&) = delete;

  void setLabels(const std::string& label, const std::string& shortLabel, const std::string& longLabel);
  void setPluginGrouping(const std::string& grouping);
  void setPluginDescription(const std::string& description);
  void addSupportedContext(ContextEnum c);
  void addSupportedBitDepth(BitDepthEnum d);
  void setSingleInstance(bool v);
  void setHostFrameThreading(bool v);
  void setSupportsMultiResolution(bool v);
  void setSupportsTiles(bool v);
  void setTemporalClipAccess(bool v);
  void setRenderTwiceAlways(bool v);
  void setSupportsMultipleClipPARs(bool v);
  // GPU render extension: a host that lacks these properties simply ignores them.
  void setSupportsCudaRender(bool v);
  void setSupportsCudaStream(bool v);
  void setSupportsOpenCLBuffersRender(bool v);

  // Each define call asks the host first and throws on failure; the returned pointer is owned by
  // this descriptor.
  ClipDescriptor* defineClip(const std::string& name);
  PageParamDescriptor* definePageParam(const std::string& name);
  DoubleParamDescriptor* defineDoubleParam(const std::string& name);
  ChoiceParamDescriptor* defineChoiceParam(const std::string& name);
  BooleanParamDescriptor* defineBooleanParam(const std::string& name);

  const PropertySet& getPropertySet() const { return _props; }

 private:
  OfxPropertySetHandle defineParam(const char* type, const std::string& name);

  OfxImageEffectHandle _handle;
  PropertySet _props;
  OfxParamSetHandle _paramSet = nullptr;
  // Next free indices of the supported-contexts and supported-depths properties.
  int _contexts = 0;
  int _depths = 0;
  std::vector<std::unique_ptr<ClipDescriptor>> _clips;
  std::vector<std::unique_ptr<ParamDescriptor>> _params;
};

// ---- Instances: parameters, images, clips -----------------------------------

class Param {
 public:
  Param(const std::string& name, OfxParamHandle h) : _name(name), _h(h) {}
  virtual ~Param() = default;
  const std::string& getName() const { return _name; }

 protected:
  std::string _name;
  // Host handle used for value reads; not owned.
  OfxParamHandle _h;
};

class DoubleParam : public Param {
 public:
  using Param::Param;
  // Throws the host's status if the value cannot be read.
  double getValueAtTime(double t) const;
};

class ChoiceParam : public Param {
 public:
  using Param::Param;
  int getValueAtTime(double t) const;
};

class BooleanParam : public Param {
 public:
  using Param::Param;
  bool getValueAtTime(double t) const;
};

class Image {
 public:
  // Reads every field once, at construction; the getters return these cached values.
  explicit Image(OfxPropertySetHandle props);
  ~Image();  // releases the image back to the host
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  void* getPixelData() const { return _data; }
  const OfxRectI& getBounds() const { return _bounds; }
  int getRowBytes() const { return _rowBytes; }
  BitDepthEnum getPixelDepth() const { return _depth; }
  PixelComponentEnum getPixelComponents() const { return _components; }
  // Address of pixel (x, y) in absolute coordinates, or null outside the bounds.
  void* getPixelAddress(int x, int y) const;

 private:
  // Handed back through clipReleaseImage when the Image is destroyed.
  OfxPropertySetHandle _props;
  void* _data = nullptr;
  OfxRectI _bounds{0, 0, 0, 0};
  int _rowBytes = 0;
  BitDepthEnum _depth = eBitDepthNone;
  PixelComponentEnum _components = ePixelComponentNone;
};

class Clip {
 public:
  Clip(const std::string& name, OfxImageClipHandle h, OfxPropertySetHandle props)
      : _name(name), _h(h), _props(props) {}
  const std::string& name() const { return _name; }
  BitDepthEnum getPixelDepth() const;
  PixelComponentEnum getPixelComponents() const;
  // The image at time t, or null when the host has none.
  Image* fetchImage(double t) const;

 private:
  std::string _name;
  OfxImageClipHandle _h;
  // Pixel depth and components are read through this set on every call.
  PropertySet _props;
};

// Filled by dispatch from the render action's in-arguments; each GPU pointer is set only when its
// enabled flag is true.
struct RenderArguments {
  double time = 0;
  OfxPointD renderScale{1, 1};
  OfxRectI renderWindow{0, 0, 0, 0};
  std::string fieldToRender;
  bool isEnabledOpenCLRender = false;
  bool isEnabledCudaRender = false;
  bool isEnabledMetalRender = false;
  void* pOpenCLCmdQ = nullptr;
  void* pCudaStream = nullptr;
  void* pMetalCmdQ = nullptr;
};

// Filled by dispatch for the identity action; renderScale keeps its default of 1, 1.
struct IsIdentityArguments {
  double time = 0;
  OfxPointD renderScale{1, 1};
  OfxRectI renderWindow{0, 0, 0, 0};
  std::string fieldToRender;
};

class ImageEffect {
 public:
  explicit ImageEffect(OfxImageEffectHandle handle);
  virtual ~ImageEffect();
  ImageEffect(const ImageEffect&) = delete;
  ImageEffect& operator=(const ImageEffect&) = delete;

  Clip* fetchClip(const std::string& name);
  DoubleParam* fetchDoubleParam(const std::string& name);
  ChoiceParam* fetchChoiceParam(const std::string& name);
  BooleanParam* fetchBooleanParam(const std::string& name);
  // True when the host asks the current render to stop.
  bool abort() const;

  // Called for each render action; any exception it throws becomes the action's status.
  virtual void render(const RenderArguments& args) = 0;
  // identityClip starts null and identityTime at the requested time; set the clip, optionally
  // change the time, and return true to pass that clip through.
  virtual bool isIdentity(const IsIdentityArguments& args, Clip*& identityClip, double& identityTime);

  OfxImageEffectHandle getHandle() const { return _handle; }
  const PropertySet& getPropertySet() const { return _props; }

 private:
  OfxParamHandle paramHandle(const std::string& name);
  template <class P>
  P* fetchParamOf(const std::string& name);

  OfxImageEffectHandle _handle;
  PropertySet _props;
  OfxParamSetHandle _paramSet = nullptr;
  // Filled on first fetch by name; the effect owns these wrappers.
  std::map<std::string, std::unique_ptr<Clip>> _clips;
  std::map<std::string, std::unique_ptr<Param>> _params;
};

// ---- Factories -----------------------------------------------------------------

class PluginFactory {
 public:
  virtual ~PluginFactory() = default;
  // Called once the required suites are fetched, during the load action.
  virtual void load() {}
  virtual void unload() {}
  // Receives a descriptor that lives only for the describe action.
  virtual void describe(ImageEffectDescriptor& desc) = 0;
  virtual void describeInContext(ImageEffectDescriptor& desc, ContextEnum context) = 0;
  // The returned instance belongs to the dispatcher, which stores it as instance data and deletes
  // it at the destroy-instance action.
  virtual ImageEffect* createInstance(OfxImageEffectHandle handle, ContextEnum context) = 0;
  // Used as the pluginIdentifier the host sees.
  virtual const std::string& getID() const = 0;
  virtual const std::string& getUID() const = 0;
  virtual unsigned int getMajorVersion() const = 0;
  virtual unsigned int getMinorVersion() const = 0;
  // Must return a plain function; the registry stores it in the OfxPlugin record.
  virtual OfxPluginEntryPoint* getMainEntry() const = 0;
};

using PluginFactoryArray = std::vector<PluginFactory*>;

namespace Private {
// The action dispatch shared by every factory's main entry. Never throws.
OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                    OfxPropertySetHandle outArgs, PluginFactory& factory);
}  // namespace Private

// One static main entry per factory class, as the C API wants a plain function.
template <class FACTORY>
class FactoryMainEntryHelper : public PluginFactory {
 public:
  FactoryMainEntryHelper(const std::string& id, unsigned int major, unsigned int minor)
      : _id(id), _uid(id + "_" + std::to_string(major) + "." + std::to_string(minor)), _major(major), _minor(minor) {
    // The last constructed object of a FACTORY type becomes the target of that type's entry point.
    _self = this;
  }
  // The factories are static objects of the binary: once one is destroyed (at exit),
  // its entry point refuses actions instead of reaching the dead object.
  ~FactoryMainEntryHelper() override {
    // Only the current target clears _self, so destroying an older object of the same class leaves
    // a newer one reachable.
    if (_self == this) _self = nullptr;
  }
  const std::string& getID() const override { return _id; }
  const std::string& getUID() const override { return _uid; }
  unsigned int getMajorVersion() const override { return _major; }
  unsigned int getMinorVersion() const override { return _minor; }
  // FACTORY only separates template instances, giving each factory class its own mainEntry and
  // _self.
  OfxPluginEntryPoint* getMainEntry() const override { return &mainEntry; }

 private:
  static OfxStatus mainEntry(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                             OfxPropertySetHandle outArgs) {
    // Once the factory is destroyed, actions get kOfxStatErrFatal instead of reaching the dead
    // object.
    if (!_self) return kOfxStatErrFatal;
    return Private::mainEntry(action, handle, inArgs, outArgs, *_self);
  }
  // One pointer per FACTORY instantiation, because it is a static member of the template.
  static inline PluginFactory* _self = nullptr;
  std::string _id, _uid;
  unsigned int _major, _minor;
};

template <class FACTORY>
class PluginFactoryHelper : public FactoryMainEntryHelper<FACTORY> {
 public:
  // Adds nothing to the helper; it forwards the id and version numbers.
  PluginFactoryHelper(const std::string& id, unsigned int major, unsigned int minor)
      : FactoryMainEntryHelper<FACTORY>(id, major, minor) {}
};

namespace Plugin {
// Defined by each bundle: appends its factories.
void getPluginIDs(PluginFactoryArray& ids);
}  // namespace Plugin

}  // namespace OFX
