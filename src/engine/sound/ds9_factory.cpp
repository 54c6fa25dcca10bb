/*
 * Lists the DirectSound devices once, when a factory is built, and opens each one on its first
 * request. The context that results is kept in the device's record until the factory is destroyed.
 */
#include "engine/sound/ds9_factory.h"
#include "engine/sound/dsound_context.h"

#include <dsound.h>

namespace directsound {

namespace {

BOOL CALLBACK add_device(LPGUID guid, LPCSTR description, LPCSTR module, LPVOID context) {
    auto * devices = static_cast<std::vector<ds9_factory::device_info> *>(context);
    ds9_factory::device_info info = {};
    // DirectSound reports the primary driver with a null GUID, so that entry is marked as the
    // default and its GUID stays zeroed.
    info.is_default = guid ? 0 : 1;
    if (guid) info.guid = *guid;
    info.description = description ? description : "";
    info.module = module ? module : "";
    info.context = nullptr;
    devices->push_back(info);
    // Returning TRUE keeps the enumeration going to the next device.
    return TRUE;
}

}  // namespace

ds9_factory & ds9_factory::get_instance() {
    if (!instance) instance.reset(new ds9_factory);
    return *instance;
}

ds9_factory::ds9_factory() : m_speaker_config(-1) {
    DirectSoundEnumerateA(add_device, &m_devices);
}

ds9_factory::~ds9_factory() {
    for (device_info & d : m_devices) {
        delete d.context;
        d.context = nullptr;
    }
}

dsound_context * ds9_factory::get_directsound(unsigned device, HWND window, unsigned cooperativeLevel) {
    device_info * record = nullptr;
    if (device >= 1 && device <= m_devices.size()) {
        // With three devices, device 2 is m_devices[1], while 0 or 4 falls back to the first
        // default entry.
        record = &m_devices[device - 1];
    } else {
        for (device_info & d : m_devices) {
            if (d.is_default) {
                record = &d;
                break;
            }
        }
    }
    if (!record) return nullptr;
    if (!record->context) {
        IDirectSound8 * ds = nullptr;
        // A null GUID asks DirectSound for the primary device.
        if (FAILED(DirectSoundCreate8(record->is_default ? nullptr : &record->guid, &ds, nullptr)) || !ds) {
            return nullptr;
        }
        ds->SetCooperativeLevel(window, cooperativeLevel);
        // -1 means no speaker configuration has been set.
        if (m_speaker_config != -1) ds->SetSpeakerConfig(static_cast<DWORD>(m_speaker_config));
        record->context = new dsound_context(ds);
    }
    return record->context;
}

void ds9_factory::set_speaker_config(unsigned config) { m_speaker_config = static_cast<int32_t>(config); }

void ds9_factory::detect_hw() {}

}  // namespace directsound
