#pragma once
// The retained-mode X-file templates as a binary template file, to hand to
// ID3DXFile::RegisterTemplates.
#define D3DRM_XTEMPLATE_BYTES 2813

extern unsigned char const D3DRM_XTEMPLATES[D3DRM_XTEMPLATE_BYTES];
