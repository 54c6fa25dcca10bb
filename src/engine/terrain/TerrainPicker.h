#pragma once
// Where a ray, typically the camera's picking ray through the mouse
// position, first meets the terrain.
#include <d3dx9math.h>

class CTerrain;

struct CTerrainPick {
    D3DXVECTOR3 position;
    int column;  // height-grid cell of the position
    int row;
};

class CTerrainPicker {
public:
    // Marches the ray over the ground in steps of 0.4 cells along its
    // dominant horizontal axis and narrows the crossing down by bisection.
    // mNoPick when the ray misses the terrain's box, leaves the map without
    // crossing the ground, or has no direction.
    static CTerrainPick pick(CTerrain const & terrain, D3DXVECTOR3 const & origin, D3DXVECTOR3 const & direction);

    // Position (0, 0, 0), cell (0, 0).
    static CTerrainPick mNoPick;
};
