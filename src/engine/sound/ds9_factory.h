#pragma once
// The machine's DirectSound devices, each opened on request.
//
// Process-wide: get_instance creates the factory, owned by the static
// ds9_factory::instance and deleted at exit with every device context. The
// game opens devices on its main thread; streaming sounds' workers use only
// their own buffers, never the factory. Tests make factories of their own
// (the constructor is public) instead of resetting the process one.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace directsound {

class dsound_context;

class ds9_factory {
public:
    struct device_info {
        int32_t is_default;  // 1: the primary sound driver, reported without a GUID
        GUID guid;           // not set for the primary driver
        std::string description;
        std::string module;
        dsound_context * context;  // owned; null until requested
    };

    // The process-wide factory, created (and the devices enumerated) on first use.
    static ds9_factory & get_instance();

    // Enumerates the devices.
    ds9_factory();
    // Deletes every context, which releases its device.
    ~ds9_factory();
    ds9_factory(ds9_factory const &) = delete;
    ds9_factory & operator=(ds9_factory const &) = delete;

    // Device numbers are 1-based; 0, or a number beyond the list, means the
    // primary driver. The first call for a device opens it with the window
    // and level given; later calls return the same context. Null when there
    // is no such device or it cannot be opened.
    dsound_context * get_directsound(unsigned device, HWND window, unsigned cooperativeLevel);
    // Applied to each device opened afterwards.
    void set_speaker_config(unsigned config);
    void detect_hw();

    std::vector<device_info> const & devices() const { return m_devices; }

private:
    std::vector<device_info> m_devices;
    int32_t m_speaker_config;

    static std::unique_ptr<ds9_factory> instance;
};

}  // namespace directsound
