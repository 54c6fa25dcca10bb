// Parsing a generated text X file: a 50,000-face grid mesh with normals,
// texture coordinates and a material list, inside a frame with a matrix.
// Throughput counts file bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "d3dx9/xfile/xfile.h"

namespace {

std::string gridFile() {
    // cols and rows count vertices, one more than the quads each way: 251 x 101 gives 25,351
    // vertices and 2 x 250 x 100 = 50,000 faces.
    int const cols = 251, rows = 101;  // 250 x 100 quads, two triangles each
    int const vertices = cols * rows, faces = 2 * (cols - 1) * (rows - 1);
    // The header, an identity frame matrix, then the mesh's vertex count.
    std::string s = "xof 0303txt 0032\nFrame Scene {\n FrameTransformMatrix {\n  1.000000,0.000000,0.000000,0.000000,"
                    "0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,"
                    "1.000000;;\n }\n Mesh Grid {\n  " +
                    std::to_string(vertices) + ";\n";
    char line[128];
    for (int i = 0; i < vertices; ++i) {
        // Vertices lie 0.5 apart in x and y, with z in seven steps; each ends in ',' except the
        // last, whose ';' closes the list.
        std::snprintf(line, sizeof line, "  %f;%f;%f;%s\n", (i % cols) * 0.5, (i / cols) * 0.5, 0.01 * (i % 7),
                      i + 1 == vertices ? ";" : ",");
        s += line;
    }
    s += "  " + std::to_string(faces) + ";\n";
    int n = 0;
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < cols; ++x) {
            // Quad corners: for x = 0, y = 0 they are a 0, b 1, c 252, d 251, split into the
            // triangles a-b-c and a-c-d.
            int a = y * cols + x, b = a + 1, c = a + cols + 1, d = a + cols;
            // n counts the faces written; the pair that reaches faces closes the list with ';'.
            std::snprintf(line, sizeof line, "  3;%d,%d,%d;,\n  3;%d,%d,%d;%s\n", a, b, c, a, c, d, (n += 2) == faces ? ";" : ",");
            s += line;
        }
    // A single normal, which every face indexes three times.
    s += "  MeshNormals {\n   1;\n   0.000000;0.000000;1.000000;;\n   " + std::to_string(faces) + ";\n";
    for (int i = 0; i < faces; ++i) s += i + 1 == faces ? "   3;0,0,0;;\n" : "   3;0,0,0;,\n";
    s += "  }\n  MeshTextureCoords {\n   " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i) {
        // u and v run from 0 to 1 across the grid's columns and rows.
        std::snprintf(line, sizeof line, "   %f;%f;%s\n", (i % cols) / 250.0, (i / cols) / 100.0, i + 1 == vertices ? ";" : ",");
        s += line;
    }
    s += "  }\n  MeshMaterialList {\n   1;\n   " + std::to_string(faces) + ";\n";
    // One material, and index 0 for every face.
    for (int i = 0; i < faces; ++i) s += i + 1 == faces ? "   0;;\n" : "   0,\n";
    s += "   Material { 1.000000;1.000000;1.000000;1.000000;; 10.000000; 0.000000;0.000000;0.000000;; "
         "0.000000;0.000000;0.000000;; TextureFilename { \"grid.png\"; } }\n  }\n }\n}\n";
    return s;
}

void BM_ParseTextMesh50kFaces(benchmark::State & state) {
    // Built once outside the timed loop; each iteration parses the whole string with the standard
    // templates.
    std::string const file = gridFile();
    for (auto _ : state) {
        auto doc = platform::xfile::parse(file.data(), file.size(), platform::xfile::standardTemplates());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ParseTextMesh50kFaces)->Unit(benchmark::kMillisecond);

}  // namespace
