/*
 * Declares one GUID constant per retained-mode template, from animation keys and frames to meshes,
 * materials and texture file names. Each is declared with external linkage, so every file that
 * includes this header shares the same object. A loader tells a data object's kind by comparing
 * its type against these.
 */
#pragma once
// Ids of the retained-mode X-file templates (what ID3DXFileData::GetType reports).
#include "objbase.h"

extern const GUID TID_D3DRMAnimation;
extern const GUID TID_D3DRMAnimationKey;
extern const GUID TID_D3DRMAnimationOptions;
extern const GUID TID_D3DRMAnimationSet;
extern const GUID TID_D3DRMBoolean;
extern const GUID TID_D3DRMBoolean2d;
extern const GUID TID_D3DRMColorRGB;
extern const GUID TID_D3DRMColorRGBA;
extern const GUID TID_D3DRMCoords2d;
extern const GUID TID_D3DRMFloatKeys;
extern const GUID TID_D3DRMFrame;
extern const GUID TID_D3DRMFrameTransformMatrix;
extern const GUID TID_D3DRMGuid;
extern const GUID TID_D3DRMIndexedColor;
extern const GUID TID_D3DRMMaterial;
extern const GUID TID_D3DRMMaterialWrap;
extern const GUID TID_D3DRMMatrix4x4;
extern const GUID TID_D3DRMMesh;
extern const GUID TID_D3DRMMeshFace;
extern const GUID TID_D3DRMMeshFaceWraps;
extern const GUID TID_D3DRMMeshMaterialList;
extern const GUID TID_D3DRMMeshNormals;
extern const GUID TID_D3DRMMeshTextureCoords;
extern const GUID TID_D3DRMMeshVertexColors;
extern const GUID TID_D3DRMTextureFilename;
extern const GUID TID_D3DRMTimedFloatKeys;
extern const GUID TID_D3DRMVector;
