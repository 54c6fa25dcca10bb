/*
 * Checks the D3DX bounding helpers: box and sphere bounds over strided position arrays, ray probes
 * against an axis-aligned box and a sphere, and ray–triangle intersection with barycentric output.
 * The bound functions read three floats at the start of each vertex and step by the given stride,
 * so the tests pass structs with trailing data and a packed byte buffer. Probes return a BOOL for
 * a ray from an origin along a direction, and the triangle test also gives u, v and the distance.
 */
#include "support/near.h"

#include <cstring>
#include <vector>

using d3dx_test::near;

namespace {

// A vertex with a position followed by other data, as a mesh's buffer holds them.
struct Vertex {
    // These three floats are the position that gets read. The trailing colour, u and v make the
    // stride 24 bytes, and their values such as -99 and 99 would widen the box if they were read
    // as positions.
    float x, y, z;
    DWORD colour;
    float u, v;
};

} // namespace

TEST(D3DXBounds, BoundingBoxOfAStridedVertexArray) {
    Vertex const vertices[] = {
        {1, 2, 3, 0xffffffffu, 9, 9}, {-4, 0.5f, 7, 0, -99, 99}, {2, -6, -1, 0, 0, 0}, {0, 1, 8, 0, 0, 0}};
    D3DXVECTOR3 lo, hi;
    // The box over all four vertices runs from -4 to 2 in x, -6 to 2 in y and -1 to 8 in z.
    ASSERT_EQ(D3DXComputeBoundingBox(reinterpret_cast<D3DXVECTOR3 const *>(vertices), 4, sizeof(Vertex), &lo, &hi),
              S_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-4, -6, -1));
    EXPECT_EQ(hi, D3DXVECTOR3(2, 2, 8));

    // Only the first vertices count.
    ASSERT_EQ(D3DXComputeBoundingBox(reinterpret_cast<D3DXVECTOR3 const *>(vertices), 1, sizeof(Vertex), &lo, &hi),
              S_OK);
    // With a count of 1 the box collapses to that one point, so lo equals hi.
    EXPECT_EQ(lo, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(hi, lo);
}

TEST(D3DXBounds, PackedBuffersWithAnOddStrideAreRead) {
    // 14-byte vertices: every other position is misaligned for a float.
    DWORD const stride = 14;
    D3DXVECTOR3 const points[] = {{1, 1, 1}, {-2, 5, 0}, {3, -1, 4}};
    // The leading byte offsets the first position, and with stride 14 the positions start at
    // offsets 1, 15 and 29. The 0xAB fill is left in the gaps between them.
    std::vector<unsigned char> buffer(1 + stride * 3, 0xAB);
    for (int i = 0; i < 3; ++i) std::memcpy(buffer.data() + 1 + i * stride, &points[i].x, 12);
    auto const * first = reinterpret_cast<D3DXVECTOR3 const *>(buffer.data() + 1);
    D3DXVECTOR3 lo, hi, centre;
    float radius = 0.0f;
    ASSERT_EQ(D3DXComputeBoundingBox(first, 3, stride, &lo, &hi), S_OK);
    EXPECT_EQ(lo, D3DXVECTOR3(-2, -1, 0));
    EXPECT_EQ(hi, D3DXVECTOR3(3, 5, 4));
    ASSERT_EQ(D3DXComputeBoundingSphere(first, 3, stride, &centre, &radius), S_OK);
    // The centre is the mean of the points: ((1-2+3)/3, (5+1-1)/3, (1+0+4)/3) = (2/3, 5/3, 5/3).
    // The radius is not checked here.
    EXPECT_TRUE(near(centre, D3DXVECTOR3(2.0f / 3, 5.0f / 3, 5.0f / 3)));
}

TEST(D3DXBounds, BoundingSphereIsCentredOnTheMean) {
    D3DXVECTOR3 const points[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    ASSERT_EQ(D3DXComputeBoundingSphere(points, 6, sizeof(D3DXVECTOR3), &centre, &radius), S_OK);
    EXPECT_EQ(centre, D3DXVECTOR3(0, 0, 0));
    // The six unit points on the axes average to the origin, and each lies at distance 1 from it.
    EXPECT_EQ(radius, 1.0f);

    D3DXVECTOR3 const skewed[] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {4, 0, 0}};
    ASSERT_EQ(D3DXComputeBoundingSphere(skewed, 4, sizeof(D3DXVECTOR3), &centre, &radius), S_OK);
    // The mean of three origins and (4,0,0) is (1,0,0), and the farthest point lies 3 away. The
    // radius is therefore the distance from the mean, not half the span, which would be 2.
    EXPECT_EQ(centre, D3DXVECTOR3(1, 0, 0));
    EXPECT_EQ(radius, 3.0f);
}

TEST(D3DXBounds, EmptyOrMissingInputIsAnInvalidCall) {
    D3DXVECTOR3 const point(1, 2, 3);
    D3DXVECTOR3 lo(7, 7, 7), hi(7, 7, 7);
    float radius = 0.0f;
    // A count of zero fails and leaves the outputs untouched.
    EXPECT_TRUE(FAILED(D3DXComputeBoundingBox(&point, 0, 12, &lo, &hi)));
    EXPECT_EQ(lo, D3DXVECTOR3(7, 7, 7));
    EXPECT_TRUE(FAILED(D3DXComputeBoundingBox(nullptr, 1, 12, &lo, &hi)));
    EXPECT_TRUE(FAILED(D3DXComputeBoundingBox(&point, 1, 12, nullptr, &hi)));
    EXPECT_TRUE(FAILED(D3DXComputeBoundingSphere(&point, 0, 12, &lo, &radius)));
    EXPECT_TRUE(FAILED(D3DXComputeBoundingSphere(&point, 1, 12, &lo, nullptr)));
    // A stride of 0 is accepted for a single point.
    EXPECT_EQ(D3DXComputeBoundingBox(&point, 1, 0, &lo, &hi), S_OK);
}

TEST(D3DXBounds, BoxProbeHitsAndMisses) {
    D3DXVECTOR3 const lo(-1, 0, -1), hi(1, 2, 1);
    struct Case { char const * name; D3DXVECTOR3 origin, direction; BOOL hit; };
    // The box runs from (-1,0,-1) to (1,2,1). A zero direction hits only when the origin is
    // inside, a box wholly behind the origin misses, and a ray grazing the edge at x=1, y=2 counts
    // as a hit.
    Case const cases[] = {
        {"straight in", {0, 1, -5}, {0, 0, 1}, TRUE},
        {"pointing away", {0, 1, -5}, {0, 0, -1}, FALSE},
        {"passing beside", {3, 1, -5}, {0, 0, 1}, FALSE},
        {"diagonal in", {-5, 5, -5}, {1, -0.8f, 1}, TRUE},
        {"diagonal past", {-5, 5, -5}, {1, 1, 1}, FALSE},
        {"starting inside", {0, 1, 0}, {0, 0, 1}, TRUE},
        {"starting inside, still", {0.5f, 0.5f, 0.5f}, {0, 0, 0}, TRUE},
        {"outside, still", {5, 5, 5}, {0, 0, 0}, FALSE},
        {"parallel inside the slab", {0.5f, 1, -5}, {0, 0, 2}, TRUE},
        {"parallel outside the slab", {0.5f, 3, -5}, {0, 0, 2}, FALSE},
        {"grazing an edge", {1, 2, -5}, {0, 0, 1}, TRUE},
        {"from below", {0, -10, 0}, {0, 1, 0}, TRUE},
        {"box behind the start", {0, 1, 5}, {0, 0, 1}, FALSE},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DXBoxBoundProbe(&lo, &hi, &c.origin, &c.direction), c.hit);
    }
}

TEST(D3DXBounds, SphereProbeHitsAndMisses) {
    D3DXVECTOR3 const centre(0, 1, 0);
    struct Case { char const * name; D3DXVECTOR3 origin, direction; BOOL hit; };
    Case const cases[] = {
        {"straight in", {0, 1, -5}, {0, 0, 1}, TRUE},
        {"pointing away", {0, 1, -5}, {0, 0, -1}, FALSE},
        {"tangent", {2, 1, -5}, {0, 0, 1}, TRUE},
        {"passing beside", {2.1f, 1, -5}, {0, 0, 1}, FALSE},
        {"starting inside", {0.5f, 1, 0}, {1, 0, 0}, TRUE},
        {"outside, still", {5, 5, 5}, {0, 0, 0}, FALSE},
    };
    for (Case const & c : cases) {
        SCOPED_TRACE(c.name);
        // With radius 2 around (0,1,0), a ray at x=2 just touches and hits, while one at x=2.1
        // misses.
        EXPECT_EQ(D3DXSphereBoundProbe(&centre, 2.0f, &c.origin, &c.direction), c.hit);
    }
}

TEST(D3DXBounds, IntersectTriGivesBarycentricCoordinatesAndDistance) {
    D3DXVECTOR3 const p0(0, 0, 0), p1(4, 0, 0), p2(0, 4, 0);
    D3DXVECTOR3 const origin(1, 2, -3), down(0, 0, 1);
    float u = -1, v = -1, dist = -1;
    // The ray from (1,2,-3) along +z meets z=0 at (1,2,0). With p0 at the origin and edges (4,0,0)
    // and (0,4,0), that gives u = 1/4 and v = 2/4, at distance 3.
    ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &origin, &down, &u, &v, &dist));
    EXPECT_FLOAT_EQ(u, 0.25f);
    EXPECT_FLOAT_EQ(v, 0.5f);
    EXPECT_FLOAT_EQ(dist, 3.0f);

    // The distance is measured in units of the direction's length.
    D3DXVECTOR3 const longDown(0, 0, 2);
    ASSERT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &origin, &longDown, &u, &v, &dist));
    // Doubling the direction halves dist to 1.5, so the hit point is origin + dist * direction.
    EXPECT_FLOAT_EQ(dist, 1.5f);

    // Both faces count; a triangle behind the ray, beside it or edge-on does not.
    D3DXVECTOR3 const below(1, 2, 3), up(0, 0, -1);
    EXPECT_TRUE(D3DXIntersectTri(&p0, &p1, &p2, &below, &up, &u, &v, &dist));
    // From z=3 moving along +z the triangle lies behind the origin, so there is no hit.
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &below, &down, &u, &v, &dist));
    D3DXVECTOR3 const beside(3, 3, -3);
    // The point (3,3) lies outside the triangle because u + v = 0.75 + 0.75 exceeds 1.
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &beside, &down, &u, &v, &dist));
    D3DXVECTOR3 const along(1, 0, 0);
    D3DXVECTOR3 const inPlane(-1, 1, 0);
    EXPECT_FALSE(D3DXIntersectTri(&p0, &p1, &p2, &inPlane, &along, &u, &v, &dist));
}
