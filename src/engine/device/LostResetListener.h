#pragma once
// What a device-dependent part of the library hears from CLostResetContext:
// create default-pool objects on reset, free them on loss.
class ILostResetListener {
public:
    virtual ~ILostResetListener() = 0;
    virtual void onResetDevice() = 0;
    virtual void onLostDevice() = 0;
};
