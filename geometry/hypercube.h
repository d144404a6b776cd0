// hypercube.h - the figure: a unit tesseract, its edges, the transform chain that takes a corner
// to the screen, and the four rotation angles that advance once per frame.
//
// All state lives in the one module-level record `hypercube`. Vertices and edges are numbered
// from 1, as the design's tables number them, so code and tables read alike; element 0 of each
// array is unused.
//
// Error convention: none. Vertex numbers outside 1..16 are the caller's fault and not checked.
#pragma once

#include <cstdint>

#include "geometry/screen_size.h"
#include "geometry/vec4.h"

constexpr int kVertexCount = 16;
constexpr int kEdgeCapacity = 100;

struct Edge {
    uint16_t first = 0;  // vertex number, first < second
    uint16_t second = 0;
};

// A point in buffer coordinates: column from the left, row from the bottom of the screen.
struct BufferPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct HypercubeModel {
    Vec4 baseVertex[kVertexCount + 1];  // corner table, 0 or 1 in each component
    Edge edges[kEdgeCapacity + 1];      // the edge list; 32 entries once built
    int32_t edgeCount = 0;
    Vec4 offset;                      // (-0.5, -0.5, -0.5, -0.5): centres the cube on the origin
    int32_t scale = 0;                // (3 * W) / 10, truncated
    Vec4 scratch[kVertexCount + 1];   // intermediate results of the transform chain
    Vec4 finalPos[kVertexCount + 1];  // last fully transformed position of each vertex
    double angle[4 + 1] = {};         // rotation angles in radians, each in [0, 2*pi)
    // Each angle's cosine and sine. The angles change only in InitHypercube and AdvanceAngles,
    // which work these out anew: once a frame, instead of once for every vertex.
    PlaneTurn turn[4 + 1];
};

extern HypercubeModel hypercube;

// Per-frame angle increments (pi/41, pi/53, pi/67, pi/79) and the wrap limit 2*pi.
extern const double kAngleStep[4 + 1];
extern const double kTwoPi;

// Puts the whole model in its start state for a screen `screenWidth` pixels wide: corner table,
// edge list (derived from the corners), offset and scale set; scratch, finalPos and the angles zero.
void InitHypercube(int32_t screenWidth);

// Moves vertex v to its pose for the current angles: centre, scale, then rotations in the
// planes (1,2), (2,3), (3,0) and (0,1) by angles 1 to 4. Only entry v changes.
void TransformVertex(int v);

// Orthographic projection of finalPos[v] to buffer coordinates around (W/2, H/2); components 1
// and 3 play no part. Rounds to the nearest integer, ties to even.
BufferPoint ProjectVertex(int v);

// One frame's step of all four angles, each wrapped once into [0, 2*pi).
void AdvanceAngles();
