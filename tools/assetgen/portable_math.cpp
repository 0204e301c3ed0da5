#include "tools/assetgen/portable_math.h"

#include <cmath>

namespace {

constexpr double LN2_HIGH = 6.93147180369123816490e-01;  // ln 2 in two parts: the high one
constexpr double LN2_LOW = 1.90821492927058770002e-10;   // has its low bits clear
constexpr double INVERSE_LN2 = 1.44269504088896338700e+00;
// pi / 2 in three parts, each exact when multiplied by a quadrant number below 2^20.
constexpr double HALF_PI_1 = 1.57079632673412561417e+00;
constexpr double HALF_PI_2 = 6.07710050650619224932e-11;
constexpr double HALF_PI_3 = 2.02226624879595063154e-21;
constexpr double TWO_OVER_PI = 6.36619772367581382433e-01;
constexpr double PI = 3.14159265358979311600e+00;
constexpr double SIXTH_PI = 5.23598775598298815658e-01;
constexpr double TAN_TWELFTH_PI = 2.67949192431122706473e-01;
constexpr double SQRT3 = 1.73205080756887719318e+00;
constexpr double EXP_UNDERFLOW = -745.2;
constexpr double EXP_OVERFLOW = 709.78;

// The Taylor series of e^r for |r| <= ln 2 / 2, summed from its smallest term.
double exp_near_zero(double r)
{
    double sum = 1.0;
    for (int n = 17; n >= 1; --n) sum = 1.0 + sum * r / n;
    return sum;
}

// sin and cos of r for |r| <= pi / 4, from their Taylor series.
double sin_near_zero(double r)
{
    const double r2 = r * r;
    double sum = 1.0;
    for (int n = 21; n >= 3; n -= 2) sum = 1.0 - sum * r2 / (n * (n - 1));
    return r * sum;
}

double cos_near_zero(double r)
{
    const double r2 = r * r;
    double sum = 1.0;
    for (int n = 22; n >= 2; n -= 2) sum = 1.0 - sum * r2 / (n * (n - 1));
    return sum;
}

// The quadrant of x (x = quadrant * pi / 2 + rest, |rest| <= pi / 4) and its rest.
int reduce_quadrant(double x, double& rest)
{
    const double quadrant = std::floor(x * TWO_OVER_PI + 0.5);
    rest = ((x - quadrant * HALF_PI_1) - quadrant * HALF_PI_2) - quadrant * HALF_PI_3;
    return static_cast<int>(static_cast<long long>(quadrant) & 3);
}

// atan t for 0 <= t <= 1: about pi / 6 above tan(pi / 12), then its series.
double atan_of_ratio(double t)
{
    double offset = 0.0;
    if (t > TAN_TWELFTH_PI) {
        t = (t * SQRT3 - 1.0) / (SQRT3 + t);
        offset = SIXTH_PI;
    }
    const double t2 = t * t;
    double sum = 0.0;
    for (int n = 31; n >= 3; n -= 2) sum = 1.0 / n - t2 * sum;
    return offset + t * (1.0 - t2 * sum);
}

}  // namespace

double portable_exp(double x)
{
    if (x < EXP_UNDERFLOW) return 0.0;
    if (x > EXP_OVERFLOW) return HUGE_VAL;
    const double k = std::floor(x * INVERSE_LN2 + 0.5);
    const double r = (x - k * LN2_HIGH) - k * LN2_LOW;
    return std::ldexp(exp_near_zero(r), static_cast<int>(k));
}

double portable_sin(double x)
{
    double r = 0.0;
    switch (reduce_quadrant(x, r)) {
    case 0: return sin_near_zero(r);
    case 1: return cos_near_zero(r);
    case 2: return -sin_near_zero(r);
    default: return -cos_near_zero(r);
    }
}

double portable_cos(double x)
{
    double r = 0.0;
    switch (reduce_quadrant(x, r)) {
    case 0: return cos_near_zero(r);
    case 1: return -sin_near_zero(r);
    case 2: return -cos_near_zero(r);
    default: return sin_near_zero(r);
    }
}

double portable_atan2(double y, double x)
{
    const double ax = std::fabs(x);
    const double ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0) return 0.0;
    double angle = ay <= ax ? atan_of_ratio(ay / ax) : PI / 2 - atan_of_ratio(ax / ay);
    if (x < 0.0) angle = PI - angle;
    return y < 0.0 ? -angle : angle;
}

double portable_hypot(double x, double y)
{
    return std::sqrt(x * x + y * y);
}
