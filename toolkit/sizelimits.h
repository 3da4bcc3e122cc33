// Sizes beyond these cannot be stored or indexed by the programs' arrays;
// every program refuses them before it computes a derived size or allocates.
#pragma once

namespace size_limits {
constexpr long long kMaxSize = 10000000;  // spectra, channels, points of a file
constexpr long long kMaxComponents = 100;
constexpr long long kMaxEdges = 1000000;
constexpr long long kMaxSolverArray = 1LL << 28;  // entries of the solver's real array
constexpr long long kMaxMatrixEntries = 1LL << 28;  // entries of one matrix held in memory
}  // namespace size_limits
