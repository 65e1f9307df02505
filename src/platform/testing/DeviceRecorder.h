#pragma once
// Records what Device would open or share, for tests. While one lives, Device::OpenURL and
// Device::Share record here (after the same checks) instead of acting; the most recent recorder
// is the one used.
#include <string>
#include <vector>

#include "platform/sdk/Device.h"

namespace Platform {

class DeviceRecorder : public Device::Outlet {
  public:
    struct Shared {
        std::string title;
        std::string text;
    };

    DeviceRecorder();
    ~DeviceRecorder() override;
    DeviceRecorder(const DeviceRecorder&) = delete;
    DeviceRecorder& operator=(const DeviceRecorder&) = delete;

    static DeviceRecorder* Active();

    // As on a desktop without xdg-open: OpenURL records nothing and says it failed.
    bool noHandler = false;

    const std::vector<std::string>& OpenedUrls() const { return opened_; }
    const std::vector<Shared>& Shares() const { return shares_; }
    // Empty when nothing was opened or shared.
    std::string LastOpenedUrl() const { return opened_.empty() ? std::string() : opened_.back(); }
    std::string LastSharedText() const {
        return shares_.empty() ? std::string() : shares_.back().text;
    }
    // What CopyToClipboard was given last; empty when nothing.
    std::string LastCopiedText() const { return copied_.empty() ? std::string() : copied_.back(); }

    bool Open(std::string url) override {
        if (noHandler) return false;
        opened_.push_back(std::move(url));
        return true;
    }
    void Share(std::string title, std::string text) override {
        shares_.push_back(Shared{std::move(title), std::move(text)});
    }
    void Copy(std::string text) override { copied_.push_back(std::move(text)); }

  private:
    std::vector<std::string> opened_;
    std::vector<Shared> shares_;
    std::vector<std::string> copied_;
    Device::Outlet* previous_;
};

}  // namespace Platform
