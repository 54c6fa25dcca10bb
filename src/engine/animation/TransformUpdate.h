#pragma once
// Something that changes a transform; the game implements it.
class CTransform;

class ITransformUpdate {
public:
    virtual ~ITransformUpdate() = default;
    virtual void update(CTransform & transform) = 0;
};
