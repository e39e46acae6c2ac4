/*
 * Builds the orientation cells and helper quantities of the ordering-potential models.
 * MakeOrderQuantities reads three values from the order table and derives a fourth from them.
 * OrderAveraged then mixes a principal triple with those four values, and AxisOrdered rotates a
 * triple so that component gc comes last. FillOrderingCells sizes a U x V grid from the field
 * spreads between three reference orientations. It evaluates the positions of the three lines on a
 * sparse lattice, fills the other cells of scratch.cells by linear interpolation, and returns the
 * size it used.
 */
#include "engine/ordering_grid.h"

#include <algorithm>
#include <cmath>

#include "common/rounding.h"
#include "engine/order_table.h"
#include "engine/resonance_fields.h"
#include "engine/stick_histogram.h"

namespace korvel {
namespace {

constexpr double kHalfPi = 1.570796327;

FieldTriple Fld(double theta, double phi, const Principal3& g, const Principal3& A, double B0) {
  return SecondOrderFields(theta, phi, g.x, g.y, g.z, A.x, A.y, A.z, B0);
}

// round(spread / step) as a real, bounded well above any grid the caps allow.
double Count(double spread, double step) {
  // A zero, negative or NaN step fails this test and returns the cap, so the grid takes its
  // largest size.
  if (!(step > 0)) return 1.0e6;
  const double r = spread / step;
  return r < 1.0e6 ? common::RoundHalfEven(r) : 1.0e6;
}

int MultipleOfSix(double n, int min) {
  // Rounds n down to min plus a multiple of six, never below min and capped at kMaxOrderGrid. For
  // example, n = 40 with min = 24 gives floor(16 / 6) = 2 and a size of 36, while n = 10 gives 24.
  const double steps = std::floor((std::max(n, static_cast<double>(min)) - min) / 6.0);
  const double size = min + 6.0 * steps;
  return size < kMaxOrderGrid ? static_cast<int>(size) : kMaxOrderGrid;
}

}  // namespace

OrderQuantities MakeOrderQuantities(double tc, double PoA, double PoB, double PoC) {
  OrderQuantities o;
  o.a = OrderLookup(OrderColumn::kF, tc, PoB);
  o.b = OrderLookup(OrderColumn::kG, tc, PoA);
  o.c = OrderLookup(OrderColumn::kF, tc, PoC);
  // d is c scaled by the complement of b, so b + d never exceeds 1 while b and c lie in 0..1.
  o.d = (1.0 - o.b) * o.c;
  return o;
}

Principal3 OrderAveraged(const Principal3& q, const OrderQuantities& o, double k) {
  const double a = o.a, b = o.b, c = o.c, d = o.d;
  Principal3 r;
  r.x = k * (q.x * ((b - c + d) * (1.0 - a) + a * c) + q.y * ((b - c + d) * a + (1.0 - a) * c) +
             q.z * (1.0 - b - d));
  r.y = k * (q.x * ((1.0 - a) * (c - d) + a * (1.0 - c)) + q.y * (a * (c - d) + (1.0 - a) * (1.0 - c)) +
             q.z * d);
  r.z = k * (q.x * (1.0 - b) * (1.0 - a) + q.y * (1.0 - b) * a + q.z * b);
  return r;
}

Principal3 AxisOrdered(double xx, double yy, double zz, int gc) {
  const double v[3] = {xx, yy, zz};
  // Component gc % 3 goes last and the other two follow it cyclically. For example, gc = 0 gives
  // {yy, zz, xx} and gc = 2 gives {xx, yy, zz}.
  return Principal3{v[(gc + 1) % 3], v[(gc + 2) % 3], v[gc % 3]};
}

LineWidths OrderingWidths(double tc, double W, double pa, double pg, const CallConstants& call,
                          const SpectrumConstants& consts) {
  const LineWidths w0 = FastMotionWidths(tc, 0.0, pa, pg, call, consts);
  // E is 1 at tc = 0, which returns the fast-motion widths unchanged. As tc grows, each width
  // moves toward its fixed constant plus W over consts.delta; at tc = 3, E is about 0.37.
  const double E = std::exp(-tc / 3.0);
  LineWidths w;
  w.plus = E * w0.plus + ((1.0 - E) * 1.4 + W) / consts.delta;
  w.zero = E * w0.zero + ((1.0 - E) * 1.2 + W) / consts.delta;
  w.minus = E * w0.minus + ((1.0 - E) * 1.7 + W) / consts.delta;
  return w;
}

OrderingGridSize SizeOrderingGrid(double N1, double N2) {
  // U is at least 6 and V at least 24, both in steps of six. This keeps the three-cell lattice
  // below aligned.
  return OrderingGridSize{MultipleOfSix(N1, 6), MultipleOfSix(N2, 24)};
}

OrderingGridSize FillOrderingCells(const Principal3& g, const Principal3& A, double th, double fi,
                                   const SpectrumConstants& consts, OrderingScratch& scratch) {
  const double B0 = consts.B0, step = consts.grid_step;
  const FieldTriple pole = Fld(-th, -fi, g, A, B0);
  const FieldTriple equator = Fld(kHalfPi - th, -fi, g, A, B0);
  const FieldTriple quarter = Fld(kHalfPi - th, kHalfPi - fi, g, A, B0);
  const OrderingGridSize size =
      SizeOrderingGrid(Count(FieldSpread(pole, equator), step), Count(FieldSpread(equator, quarter), step));
  const int U = size.U, V = size.V;
  const double dtheta = kHalfPi / U;
  const PositionMap map(consts);
  auto& cells = scratch.cells;
  auto cell = [&](int i, int j) -> PointPositions& {
    return cells[i][j];
  };
  // Column c + l, wrapping past V to 1.
  auto wrap = [V](int c) { return c > V ? c - V : c; };

  // Evaluated rows 1, 2, 5, ..., U - 1, U in columns 2, 5, ..., V - 1, each
  // row then completed along the azimuth (V and 1 lie between V - 1 and 2).
  auto evaluate_row = [&](int i) {
    // Each row sits at its cell centre, offset by the tilt th.
    const double theta = (i - 0.5) * dtheta - th;
    // Because V is a multiple of three, V - 1 is the last evaluated column. For V = 24, columns 2,
    // 5, ..., 23 are evaluated, and 24 and 25 (wrapped to 1) interpolate from 23 toward 2.
    for (int j = 2; j <= V - 1; j += 3) {
      const FieldTriple f = Fld(theta, (2 * j - 1) * kPiSingle / V - fi, g, A, B0);
      cell(i, j) = PointPositions{map(f.plus), map(f.zero), map(f.minus)};
    }
    for (int j = 2; j <= V - 1; j += 3) {
      const PointPositions& a = cell(i, j);
      const PointPositions& b = cell(i, wrap(j + 3));
      for (int l = 1; l <= 2; ++l) {
        PointPositions& c = cell(i, wrap(j + l));
        for (std::size_t m = 0; m < 3; ++m) c[m] = (1.0 - l / 3.0) * a[m] + (l / 3.0) * b[m];
      }
    }
  };
  evaluate_row(1);
  // With U a multiple of six, rows U - 1 and 2 lie on the three-step lattice. For U = 6, rows 1,
  // 2, 5 and 6 are evaluated, and rows 3 and 4 come from the loop below.
  for (int i = 2; i <= U - 1; i += 3) evaluate_row(i);
  evaluate_row(U);
  // Rows between evaluated rows three apart, across the rows.
  for (int i0 = 2; i0 + 3 <= U - 1; i0 += 3)
    for (int k = 1; k <= 2; ++k)
      for (int j = 1; j <= V; ++j) {
        const PointPositions& a = cell(i0, j);
        const PointPositions& b = cell(i0 + 3, j);
        PointPositions& c = cell(i0 + k, j);
        // Row i0 + k takes weights 2/3 and 1/3 for k = 1, and 1/3 and 2/3 for k = 2.
        for (std::size_t m = 0; m < 3; ++m) c[m] = (1.0 - k / 3.0) * a[m] + (k / 3.0) * b[m];
      }
  return size;
}

}  // namespace korvel
