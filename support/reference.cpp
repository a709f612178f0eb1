// SPDX-License-Identifier: MIT
#include "reference.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace ref
{

// Newton's method for x^3 = |a|: each pass moves the guess x by (x - |a|/x^2)/3, and the sign is
// put back at the end. A NaN fails both sign tests and runs through the loop as it is.
Run cube_root_iteration(double a, std::vector<double> *trail)
{
	if (a == 0.0)
		return {0.0, 0};
	double abs_a;
	if (a < 0.0)
		abs_a = -a;
	else
		abs_a = a;
	double cur_guess;
	if (abs_a > 1.0)
		cur_guess = abs_a / 8.0;
	else
		cur_guess = abs_a * 8.0;
	double delta;
	long passes = 0;
	for (;;) {
		double square = cur_guess * cur_guess;
		// When the square rounded to zero, this is infinite and so is the new guess; the next pass
		// then takes infinity from infinity and ends in NaN.
		double quotient = abs_a / square;
		double difference = cur_guess - quotient;
		delta = difference / 3.0;
		cur_guess = cur_guess - delta;
		if (delta < 0.0)
			delta = -delta;
		++passes;
		if (trail)
			trail->push_back(cur_guess);
		double tolerance = cur_guess * 2.220446049250313e-16;
		// Negated so that a NaN, for which every comparison is false, leaves the loop instead of
		// running forever.
		if (!(delta >= tolerance))
			break;
	}
	if (a < 0.0)
		return {-cur_guess, passes};
	return {cur_guess, passes};
}

Run square_root_iteration(double a, std::vector<double> *trail)
{
	// Negative arguments and both zeros give +0 without a pass.
	if (a == 0.0 || a < 0.0)
		return {0.0, 0};
	double cur_guess;
	if (a > 1.0)
		cur_guess = a / 4.0;
	else
		cur_guess = a * 4.0;
	double delta;
	long passes = 0;
	for (;;) {
		double quotient = a / cur_guess;
		double difference = cur_guess - quotient;
		delta = difference * 0.5;
		cur_guess = cur_guess - delta;
		if (delta < 0.0)
			delta = -delta;
		++passes;
		if (trail)
			trail->push_back(cur_guess);
		double tolerance = cur_guess * 2.220446049250313e-16;
		if (!(delta >= tolerance))
			break;
	}
	return {cur_guess, passes};
}

bool cube_root_breaks_down(double a)
{
	double abs_a = a < 0.0 ? -a : a;
	if (!(abs_a > 0.0 && abs_a <= 1.0))
		return false;
	double first_guess = abs_a * 8.0;
	double square = first_guess * first_guess;
	return square == 0.0;
}

double cube_root_iterated_argument(double a)
{
	// 894 is 3 * 298, so the root comes out exactly 2^298 too large: 2^-1074 is iterated as
	// 2^-180, whose root 2^-60 scales back to 2^-358.
	if (cube_root_breaks_down(a))
		return (a < 0.0 ? -a : a) * 0x1p894;
	return a;
}

double cube_root(double a)
{
	if (!cube_root_breaks_down(a))
		return cube_root_iteration(a).value;
	double root = cube_root_iteration(cube_root_iterated_argument(a)).value;
	root = root * 0x1p-298;
	return a < 0.0 ? -root : root;
}

double square_root(double a)
{
	return square_root_iteration(a).value;
}

long least_cube_passes(int e, int t, int samples)
{
	const double low = std::ldexp(1.0 + t / 16.0, e);
	const double high = std::ldexp(1.0 + (t + 1) / 16.0, e);
	long least = std::numeric_limits<long>::max();
	auto take = [&](double x) {
		least = std::min(least, cube_root_iteration(x).passes);
	};
	for (int j = 0; j < 256; ++j)
		take(std::ldexp(1.0 + t / 16.0 + j / 4096.0, e));
	take(std::nextafter(high, 0.0));
	double x = std::ldexp(std::sqrt(2.0), e);
	for (int k = 0; k < 64; ++k)
		x = std::nextafter(x, 0.0);
	// Starting 64 doubles below sqrt(2) 2^e, this visits 64 on either side and the middle one;
	// only the cell t = 6, from 1.375 to 1.4375, holds them.
	for (int k = 0; k < 129; ++k, x = std::nextafter(x, 2 * high))
		if (x >= low && x < high)
			take(x);
	std::mt19937_64 draw(static_cast<std::uint64_t>(16 * (e + 1100) + t));
	const std::uint64_t first = std::bit_cast<std::uint64_t>(low);
	const std::uint64_t count = std::bit_cast<std::uint64_t>(high) - first;
	// Positive doubles are ordered like their bit patterns, so an offset below count stays inside
	// the cell.
	for (int s = 0; s < samples; ++s)
		take(std::bit_cast<double>(first + draw() % count));
	return least;
}

} // namespace ref
