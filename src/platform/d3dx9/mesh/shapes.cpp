// Box and sphere meshes: positions and normals, managed pool, front faces
// clockwise seen from outside (the device's default culling keeps them).
#include "d3dx9/mesh/mesh.h"

#include <cmath>
#include <cstring>

namespace platform {
namespace d3dx9 {

namespace {

// Gathers the vertices and triangles of one generated shape; the four vectors grow together, so
// one index addresses a vertex's position, normal and unit point, and meshOf turns the result into
// a mesh.
struct Shape {
    std::vector<D3DXVECTOR3> positions;
    std::vector<D3DXVECTOR3> normals;
    // Each vertex on the shape of size 1: the winding is worked out there, so
    // a shape of size 0 is wound alike.
    std::vector<D3DXVECTOR3> units;
    std::vector<DWORD> indices;

    // Appends to all three vertex arrays at once so they stay the same length, and returns the new
    // vertex's index, which is the old size: 0 for the first vertex, 1 for the next.
    DWORD add(D3DXVECTOR3 const & position, D3DXVECTOR3 const & normal, D3DXVECTOR3 const & unit) {
        positions.push_back(position);
        normals.push_back(normal);
        units.push_back(unit);
        return static_cast<DWORD>(positions.size() - 1);
    }
    // Wound so that (b - a) x (c - a) points outwards.
    void triangle(DWORD a, DWORD b, DWORD c) {
        // Adding the three unit points gives a direction away from the centre for a face of a
        // convex shape around the origin; using unit points rather than positions keeps this
        // direction non-zero when the size is 0.
        D3DXVECTOR3 outward = units[a] + units[b] + units[c];
        D3DXVECTOR3 ab = units[b] - units[a], ac = units[c] - units[a];
        D3DXVECTOR3 cross(ab.y * ac.z - ab.z * ac.y, ab.z * ac.x - ab.x * ac.z, ab.x * ac.y - ab.y * ac.x);
        // A negative dot product means the cross product points inwards; swapping b and c reverses
        // the winding and flips that sign.
        if (cross.x * outward.x + cross.y * outward.y + cross.z * outward.z < 0) std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }
};

// Builds a managed mesh with position and normal. The mesh switches to 32-bit indices once the
// vertex count passes 0xFFFF, the largest number a 16-bit index can hold. On any failure it
// releases the mesh and leaves *result unset.
HRESULT meshOf(Shape const & shape, IDirect3DDevice9 * device, LPD3DXMESH * result, LPD3DXBUFFER * adjacency) {
    DWORD vertexCount = static_cast<DWORD>(shape.positions.size());
    DWORD faceCount = static_cast<DWORD>(shape.indices.size() / 3);
    DWORD options = D3DXMESH_MANAGED | (vertexCount > 0xFFFF ? D3DXMESH_32BIT : 0);
    Mesh * mesh = nullptr;
    HRESULT hr = Mesh::create(device, faceCount, vertexCount, options, fvfElements(D3DFVF_XYZ | D3DFVF_NORMAL), &mesh);
    if (FAILED(hr)) return hr;
    // Each vertex takes 24 bytes: the 12-byte position, then the 12-byte normal, in the order the
    // XYZ and NORMAL flags lay them out.
    std::vector<BYTE> vertices(static_cast<size_t>(vertexCount) * 24);
    for (DWORD v = 0; v < vertexCount; ++v) {
        std::memcpy(vertices.data() + v * 24, &shape.positions[v], 12);
        std::memcpy(vertices.data() + v * 24 + 12, &shape.normals[v], 12);
    }
    hr = mesh->writeVertices(vertices);
    if (SUCCEEDED(hr)) hr = mesh->writeIndices(shape.indices);
    std::vector<DWORD> neighbours;
    // Adjacency is worked out only when asked for, and only after the indices are written, since
    // it is computed from the mesh itself.
    if (SUCCEEDED(hr) && adjacency) {
        hr = mesh->adjacency(0.0f, neighbours);
        if (SUCCEEDED(hr)) {
            *adjacency = bufferOf(neighbours.data(), neighbours.size() * sizeof(DWORD));
            if (!*adjacency) hr = E_OUTOFMEMORY;
        }
    }
    if (FAILED(hr)) {
        mesh->Release();
        return hr;
    }
    // One subset: the table is there from the start.
    mesh->setAttributeRanges({D3DXATTRIBUTERANGE{0, 0, faceCount, 0, vertexCount}});
    *result = mesh;
    return D3D_OK;
}

}  // namespace

}  // namespace d3dx9
}  // namespace platform

using platform::d3dx9::Shape;

HRESULT WINAPI D3DXCreateBox(LPDIRECT3DDEVICE9 device, FLOAT width, FLOAT height, FLOAT depth, LPD3DXMESH * mesh,
                             LPD3DXBUFFER * adjacency) {
    if (adjacency) *adjacency = nullptr;
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // Written as !(x >= 0) so that NaN fails as well as negative sizes; a size of 0 is accepted.
    if (!device || !(width >= 0) || !(height >= 0) || !(depth >= 0)) return D3DERR_INVALIDCALL;
    float const half[3] = {width / 2, height / 2, depth / 2};
    Shape shape;
    // Each side: the axis it faces along, then the two axes across it.
    static const int axes[3][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}};
    // The signs go round the square in order, so triangles 0-1-2 and 0-2-3 split each side along
    // the diagonal from corner 0 to corner 2.
    static const float cornerSigns[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    // Each of the six sides gets four vertices of its own, carrying that side's normal, so the box
    // has 24 vertices and 12 faces.
    for (auto const & axis : axes) {
        for (float side : {-1.0f, 1.0f}) {
            float normal[3] = {0, 0, 0};
            normal[axis[0]] = side;
            DWORD corner[4];
            for (int c = 0; c < 4; ++c) {
                float unit[3];
                unit[axis[0]] = side;
                unit[axis[1]] = cornerSigns[c][0];
                unit[axis[2]] = cornerSigns[c][1];
                // Unit points lie on the cube with corners at ±1 on each axis; scaling them by the
                // half sizes gives the box, centred on the origin.
                corner[c] = shape.add(D3DXVECTOR3(unit[0] * half[0], unit[1] * half[1], unit[2] * half[2]),
                                      D3DXVECTOR3(normal), D3DXVECTOR3(unit));
            }
            shape.triangle(corner[0], corner[1], corner[2]);
            shape.triangle(corner[0], corner[2], corner[3]);
        }
    }
    return platform::d3dx9::meshOf(shape, device, mesh, adjacency);
}

HRESULT WINAPI D3DXCreateSphere(LPDIRECT3DDEVICE9 device, FLOAT radius, UINT slices, UINT stacks,
                                LPD3DXMESH * mesh, LPD3DXBUFFER * adjacency) {
    if (adjacency) *adjacency = nullptr;
    if (!mesh) return D3DERR_INVALIDCALL;
    *mesh = nullptr;
    // Rings hold slices*(stacks-1) vertices plus two poles. The product limit keeps the counts
    // bounded: slices 4 and stacks 2 give 6 vertices and 8 faces.
    if (!device || !(radius >= 0) || slices < 2 || stacks < 2 ||
        static_cast<UINT64>(slices) * stacks > 0x1000000)
        return D3DERR_INVALIDCALL;
    Shape shape;
    // The unit direction serves as both normal and unit point, so a sphere of radius 0 is wound
    // like any other.
    auto point = [&](D3DXVECTOR3 const & direction) { return shape.add(direction * radius, direction, direction); };
    DWORD top = point(D3DXVECTOR3(0, 0, 1));
    std::vector<DWORD> ring(slices), previous;
    for (UINT stack = 1; stack < stacks; ++stack) {
        // Theta runs from the +z pole. Only stacks 1 to stacks-1 make rings, because the poles are
        // single vertices.
        double theta = 3.14159265358979323846 * stack / stacks;
        for (UINT slice = 0; slice < slices; ++slice) {
            double phi = 2 * 3.14159265358979323846 * slice / slices;
            D3DXVECTOR3 direction(static_cast<float>(std::sin(theta) * std::cos(phi)),
                                  static_cast<float>(std::sin(theta) * std::sin(phi)),
                                  static_cast<float>(std::cos(theta)));
            ring[slice] = point(direction);
        }
        for (UINT slice = 0; slice < slices; ++slice) {
            // The last slice wraps to slice 0, which closes each ring without a duplicate seam
            // vertex.
            UINT next = (slice + 1) % slices;
            if (stack == 1) {
                shape.triangle(top, ring[slice], ring[next]);
            } else {
                // The band between the previous ring and this one becomes one quad per slice,
                // split into two triangles.
                shape.triangle(previous[slice], ring[slice], ring[next]);
                shape.triangle(previous[slice], ring[next], previous[next]);
            }
        }
        previous = ring;
    }
    DWORD bottom = point(D3DXVECTOR3(0, 0, -1));
    // At least one ring was made because stacks is at least 2, so previous holds the last ring for
    // the fan round the bottom pole.
    for (UINT slice = 0; slice < slices; ++slice) shape.triangle(previous[slice], bottom, previous[(slice + 1) % slices]);
    return platform::d3dx9::meshOf(shape, device, mesh, adjacency);
}
