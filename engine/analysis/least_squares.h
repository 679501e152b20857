// Weighted linear least squares over rows made on the fly: the normal
// equations summed in pieces on every core, solved by Eigen's Cholesky
// factorisation (its LDLT, pivoted).
#pragma once
#include <Eigen/Dense>
#include <functional>
#include <vector>

namespace analysis {

// Fills rows [first, last) of the design matrix into block (last - first by
// unknowns).
using RowMaker = std::function<void(std::size_t first, std::size_t last, Eigen::MatrixXd& block)>;

struct LeastSquares {
  Eigen::VectorXd coefficients;  // for each column, one solution a right-hand side
  Eigen::MatrixXd solutions;     // unknowns by right-hand sides
  Eigen::MatrixXd normal_inverse;  // (X' W X)^-1
  bool full_rank = true;
};

// Solves min sum w_i (y_i - x_i b)^2 for each column of y (samples by
// right-hand sides); weights empty: all 1.
LeastSquares solve_least_squares(std::size_t samples, std::size_t unknowns, const RowMaker& rows,
                                 const Eigen::MatrixXd& y, const std::vector<double>& weights, unsigned threads);

// The fitted values X b for every sample and right-hand side.
Eigen::MatrixXd fitted(std::size_t samples, std::size_t unknowns, const RowMaker& rows, const Eigen::MatrixXd& b,
                       unsigned threads);

}  // namespace analysis
