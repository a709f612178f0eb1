// SPDX-License-Identifier: MIT
// Exact arithmetic on doubles with GMP integers: a finite double is m * 2^e
// with integer m, and powers and sums of such values are exact.  Used to
// decide, without any floating-point root, where the true root lies.
#ifndef TAVO_SUPPORT_ORACLE_H
#define TAVO_SUPPORT_ORACLE_H

#include <gmpxx.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace oracle
{

// value = m * 2^e
struct Dyadic {
	mpz_class m;
	long e;
};

// A 64-bit unsigned integer exactly, also where unsigned long has 32 bits.
inline mpz_class exact_integer(std::uint64_t v)
{
	mpz_class hi = static_cast<unsigned long>(v >> 32), r;
	mpz_mul_2exp(r.get_mpz_t(), hi.get_mpz_t(), 32);
	return r + static_cast<unsigned long>(v & 0xffffffffu);
}

// x finite and >= 0.
inline Dyadic exact(double x)
{
	std::uint64_t b = std::bit_cast<std::uint64_t>(x) & ~(1ull << 63);
	std::uint64_t frac = b & ((1ull << 52) - 1);
	long biased = static_cast<long>(b >> 52);
	Dyadic d;
	if (biased == 0) { // subnormal or zero
		d.m = exact_integer(frac);
		d.e = -1074;
	} else {
		d.m = exact_integer(frac | (1ull << 52));
		d.e = biased - 1075;
	}
	return d;
}

inline mpz_class shifted(const mpz_class &m, long by)
{
	mpz_class r;
	mpz_mul_2exp(r.get_mpz_t(), m.get_mpz_t(),
	             static_cast<mp_bitcnt_t>(by));
	return r;
}

inline Dyadic sum(const Dyadic &x, const Dyadic &y)
{
	long e = x.e < y.e ? x.e : y.e;
	return {shifted(x.m, x.e - e) + shifted(y.m, y.e - e), e};
}

inline Dyadic half(Dyadic x)
{
	x.e -= 1;
	return x;
}

// Sign of x^n - a.
inline int compare_power(const Dyadic &x, unsigned n, const Dyadic &a)
{
	mpz_class p;
	mpz_pow_ui(p.get_mpz_t(), x.m.get_mpz_t(), n);
	long pe = x.e * static_cast<long>(n);
	long e = pe < a.e ? pe : a.e;
	return cmp(shifted(p, pe - e), shifted(a.m, a.e - e));
}

// For y > 0 finite and a > 0 finite: pred(y)^n <= a <= succ(y)^n, so the
// true n-th root of a lies within one ulp of y (strictly between the
// neighbours of y unless it is one of them).
inline bool within_one_ulp(double y, unsigned n, double a)
{
	double pred = std::nextafter(y, 0.0);
	double succ = std::nextafter(y, INFINITY);
	Dyadic ea = exact(a);
	if (compare_power(exact(pred), n, ea) > 0)
		return false;
	if (succ == INFINITY)
		return true;
	return compare_power(exact(succ), n, ea) >= 0;
}

// y is the n-th root of a correctly rounded to nearest: a lies strictly
// between the n-th powers of the midpoints around y (an exact tie cannot
// occur: the midpoint has 54 significant bits and a only 53).
inline bool correctly_rounded(double y, unsigned n, double a)
{
	Dyadic ey = exact(y), ea = exact(a);
	Dyadic lo = half(sum(exact(std::nextafter(y, 0.0)), ey));
	if (compare_power(lo, n, ea) >= 0)
		return false;
	double succ = std::nextafter(y, INFINITY);
	if (succ == INFINITY)
		return true;
	Dyadic hi = half(sum(ey, exact(succ)));
	return compare_power(hi, n, ea) > 0;
}

// (y - a^(1/n)) in units of the last place of y, exact to within 2^-40 of
// an ulp before the final conversion.  y > 0 normal, a > 0 finite.
inline double ulp_error(double y, unsigned n, double a)
{
	Dyadic ey = exact(y), ea = exact(a);
	// ulp(y) = 2^ey.e for normal y.  t = a^(1/n); R = floor(t * 2^(s -
	// ey.e)) = floor((ea.m * 2^(ea.e - n*ey.e + n*s))^(1/n)).
	long s = 40;
	long E = ea.e - static_cast<long>(n) * ey.e + static_cast<long>(n) * s;
	while (E < 0) {
		s += 1;
		E += static_cast<long>(n);
	}
	mpz_class radicand = shifted(ea.m, E), r;
	mpz_root(r.get_mpz_t(), radicand.get_mpz_t(), n);
	mpz_class diff = shifted(ey.m, s) - r;
	// Scale to a double: diff / 2^s.
	long exp;
	double d = mpz_get_d_2exp(&exp, diff.get_mpz_t());
	return std::ldexp(d, static_cast<int>(exp - s));
}

} // namespace oracle

#endif
