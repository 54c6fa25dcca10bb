#pragma once
// Direct3D helpers shared by the renderers. Failures of the creation and
// query functions are thrown as EDXError with the failing result code.
#include "engine/com_ptr.h"
#include "engine/geometry/AABox.h"

#include <d3d9.h>
#include <d3dx9.h>

#include <utility>

namespace dx {

// Any element NaN or beyond +-3000 (translations included): the sign of a
// transform gone wrong.
bool is_matrix_invalid(D3DXMATRIX const & m);

// The lengths of the first three rows.
D3DXVECTOR3 extract_scaling(D3DXMATRIX const & m);

// Vertices the mesh's vertex buffer has room for: its byte size over the
// mesh's vertex size.
unsigned int get_vtxcount(ID3DXMesh & mesh);
// The box around the mesh's vertex positions, as they are or moved by m.
CAABox calc_bbox(ID3DXMesh & mesh);
CAABox calc_bbox(ID3DXMesh & mesh, D3DXMATRIX const & m);

// The smallest sphere containing both (centre, radius).
std::pair<D3DXVECTOR3, float> merge_spheres(D3DXVECTOR3 const & c1, float r1, D3DXVECTOR3 const & c2, float r2);

com_ptr<IDirect3DSurface9> get_surface_level(IDirect3DTexture9 & texture, int level);
com_ptr<IDirect3DTexture9> create_texture(IDirect3DDevice9 & device, int width, int height, int levels, int usage,
                                          D3DFORMAT format, D3DPOOL pool);
// One level, default pool.
com_ptr<IDirect3DTexture9> create_render_target(IDirect3DDevice9 & device, int width, int height, D3DFORMAT format);
// No multisampling; the contents may be discarded.
com_ptr<IDirect3DSurface9> create_depth_stencil(IDirect3DDevice9 & device, int width, int height, D3DFORMAT format);
// Width and height of the level.
std::pair<int, int> get_texture_size(IDirect3DTexture9 & texture, int level);

// A managed one-level copy of the first level of source that measures width
// by height; empty when there is no such level, it cannot be read, or the
// copy cannot be made.
com_ptr<IDirect3DTexture9> copy_texture_level(IDirect3DDevice9 & device, int width, int height,
                                              IDirect3DTexture9 & source);

}  // namespace dx
