// The few elementary functions that the generator's pictures use, computed from additions,
// multiplications, divisions and square roots alone, which IEEE 754 rounds the same way on
// every machine: the C libraries' own differ in their last bits (glibc natively, musl in the
// WebAssembly build of the maker page), and a last bit can move a colour and then the palette.
// Accurate to a few units in the last place over the arguments the pictures give.
#pragma once

double portable_exp(double x);
double portable_sin(double x);
double portable_cos(double x);
// The angle of (x, y) in (-pi, pi], 0 for the origin.
double portable_atan2(double y, double x);
double portable_hypot(double x, double y);
