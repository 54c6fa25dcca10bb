/*
 * Maps the GUIDs of the standard retained-mode X-file templates to their identifiers for trace
 * output. The table pairs each GUID's address with its spelled-out name, and templateName searches
 * it in order.
 */
#include "engine/resource/xfile/Trace.h"

#include <rmxfguid.h>

namespace xfile {

namespace {

struct TemplateId {
    GUID const * id;
    char const * name;
};

// Stringizing gives each entry the exact identifier of its GUID, so a name can never drift from
// the GUID it labels.
#define TEMPLATE_ID(name) {&name, #name}
TemplateId const kTemplateIds[] = {
    TEMPLATE_ID(TID_D3DRMAnimation),        TEMPLATE_ID(TID_D3DRMAnimationKey),
    TEMPLATE_ID(TID_D3DRMAnimationOptions), TEMPLATE_ID(TID_D3DRMAnimationSet),
    TEMPLATE_ID(TID_D3DRMBoolean),          TEMPLATE_ID(TID_D3DRMBoolean2d),
    TEMPLATE_ID(TID_D3DRMColorRGB),         TEMPLATE_ID(TID_D3DRMColorRGBA),
    TEMPLATE_ID(TID_D3DRMCoords2d),         TEMPLATE_ID(TID_D3DRMFloatKeys),
    TEMPLATE_ID(TID_D3DRMFrame),            TEMPLATE_ID(TID_D3DRMFrameTransformMatrix),
    TEMPLATE_ID(TID_D3DRMGuid),             TEMPLATE_ID(TID_D3DRMIndexedColor),
    TEMPLATE_ID(TID_D3DRMMaterial),         TEMPLATE_ID(TID_D3DRMMaterialWrap),
    TEMPLATE_ID(TID_D3DRMMatrix4x4),        TEMPLATE_ID(TID_D3DRMMesh),
    TEMPLATE_ID(TID_D3DRMMeshFace),         TEMPLATE_ID(TID_D3DRMMeshFaceWraps),
    TEMPLATE_ID(TID_D3DRMMeshMaterialList), TEMPLATE_ID(TID_D3DRMMeshNormals),
    TEMPLATE_ID(TID_D3DRMMeshTextureCoords), TEMPLATE_ID(TID_D3DRMMeshVertexColors),
    TEMPLATE_ID(TID_D3DRMTextureFilename),  TEMPLATE_ID(TID_D3DRMTimedFloatKeys),
    TEMPLATE_ID(TID_D3DRMVector),
};
#undef TEMPLATE_ID

}  // namespace

// A linear scan that compares whole GUIDs and returns the first match. An id not in the table
// yields the fixed text "UNKNOWN GUID" rather than null, so callers can print the result directly.
char const * templateName(GUID const & id) {
    for (TemplateId const & entry : kTemplateIds)
        if (*entry.id == id) return entry.name;
    return "UNKNOWN GUID";
}

}  // namespace xfile
