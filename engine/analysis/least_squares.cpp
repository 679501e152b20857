// Normal equations by pieces.
#include "engine/analysis/least_squares.h"

#include <algorithm>

#include "engine/analysis/parallel.h"

namespace analysis {

namespace {
// Accumulates X'WX and X'Wy from rows generated at most kBlock at a time, so the whole design
// matrix is never held. solve_least_squares sums the blocks piece by piece and factorises the
// total; fitted runs the same RowMaker again to multiply the rows by given coefficients. Both may
// call the RowMaker from several threads at once, so it must tolerate that. It must also set every
// entry of its block, which is reused without being cleared.
constexpr std::size_t kBlock = 512;  // rows made at once
}

LeastSquares solve_least_squares(std::size_t samples, std::size_t unknowns, const RowMaker& rows,
                                 const Eigen::MatrixXd& y, const std::vector<double>& weights, unsigned threads) {
  const auto p = static_cast<Eigen::Index>(unknowns);
  const Eigen::Index rhs = y.cols();
  Eigen::MatrixXd normal = Eigen::MatrixXd::Zero(p, p);
  Eigen::MatrixXd right = Eigen::MatrixXd::Zero(p, rhs);
  // Each piece's sums apart, added in the pieces' order.
  constexpr std::size_t kPiece = 4096;
  // Rounds up, and must agree with the count in parallel_pieces, whose index addresses these
  // vectors: 10000 samples make 3 pieces, the last of 1808 rows.
  const std::size_t pieces = (samples + kPiece - 1) / kPiece;
  std::vector<Eigen::MatrixXd> normals(pieces), rights(pieces);
  parallel_pieces(samples, kPiece, threads, [&](std::size_t index, std::size_t first, std::size_t last) {
    Eigen::MatrixXd n = Eigen::MatrixXd::Zero(p, p), r = Eigen::MatrixXd::Zero(p, rhs), block;
    for (std::size_t a = first; a < last; a += kBlock) {
      const std::size_t b = std::min(last, a + kBlock);
      const auto m = static_cast<Eigen::Index>(b - a);
      block.resize(m, p);
      rows(a, b, block);
      Eigen::MatrixXd yb = y.middleRows(static_cast<Eigen::Index>(a), m);
      if (!weights.empty()) {
        for (Eigen::Index i = 0; i < m; ++i) {
          const double w = weights[a + static_cast<std::size_t>(i)];
          // The root goes on both X and y, so each product below carries w exactly once; weights
          // must not be negative.
          block.row(i) *= std::sqrt(w);
          yb.row(i) *= std::sqrt(w);
        }
      }
      // Only the lower triangle is filled; the upper stays zero until the sum is mirrored into
      // full.
      n.selfadjointView<Eigen::Lower>().rankUpdate(block.transpose());
      r.noalias() += block.transpose() * yb;
    }
    normals[index] = std::move(n);
    rights[index] = std::move(r);
  });
  for (std::size_t i = 0; i < pieces; ++i) {
    normal += normals[i];
    right += rights[i];
  }
  Eigen::MatrixXd full = normal.selfadjointView<Eigen::Lower>();
  LeastSquares out;
  // Scaled to a unit diagonal, so that the trend's and the constituents'
  // columns weigh alike in the factorisation.
  Eigen::VectorXd scale = full.diagonal().cwiseSqrt().cwiseMax(1e-300).cwiseInverse();
  const Eigen::MatrixXd scaled = scale.asDiagonal() * full * scale.asDiagonal();
  const Eigen::LDLT<Eigen::MatrixXd> ldlt(scaled);
  const Eigen::VectorXd d = ldlt.vectorD();
  // A column that nearly repeats others leaves a pivot close to 0. The solution is still computed
  // then, so callers must look at full_rank before using it.
  out.full_rank = ldlt.info() == Eigen::Success && d.minCoeff() > 1e-10 * d.maxCoeff();
  const Eigen::MatrixXd inverse_scaled = ldlt.solve(Eigen::MatrixXd::Identity(p, p));
  // The inverse of S A S is S^-1 A^-1 S^-1, so scaling by S on both sides again gives A^-1.
  out.normal_inverse = scale.asDiagonal() * inverse_scaled * scale.asDiagonal();
  out.solutions = out.normal_inverse * right;
  out.coefficients = out.solutions.col(0);
  return out;
}

Eigen::MatrixXd fitted(std::size_t samples, std::size_t unknowns, const RowMaker& rows, const Eigen::MatrixXd& b,
                       unsigned threads) {
  Eigen::MatrixXd out(static_cast<Eigen::Index>(samples), b.cols());
  parallel_for(samples, threads, [&](std::size_t first, std::size_t last) {
    Eigen::MatrixXd block;
    for (std::size_t a = first; a < last; a += kBlock) {
      const std::size_t e = std::min(last, a + kBlock);
      const auto m = static_cast<Eigen::Index>(e - a);
      block.resize(m, static_cast<Eigen::Index>(unknowns));
      rows(a, e, block);
      out.middleRows(static_cast<Eigen::Index>(a), m).noalias() = block * b;
    }
  });
  return out;
}

}  // namespace analysis
