// What the host receiver hands native ads and mask requests to; the ad panels implement these.
#pragma once

#include <string>

#include "platform/core/component.h"
#include "publisher/NuvikNaviteAdData.h"

namespace cm {

class NativeAdPanel : public Component {
 public:
  virtual void showNativeAd(const NuvikNaviteAdData& data) = 0;
  // Closes the panel without reporting the close to the host.
  virtual void closeWithoutReport() = 0;
};

class IconAdPanel : public Component {
 public:
  virtual void showIconAd(const NuvikNaviteAdData& data) = 0;
  virtual void closeWithoutReport() = 0;
  virtual void setGroupActive(bool active) = 0;
};

class AdMask : public Component {
 public:
  virtual void Show(const std::string& value) = 0;
};

}  // namespace cm
