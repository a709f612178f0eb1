/* SPDX-License-Identifier: MIT */
/* The stack an array function takes on its first call in a process, through
 * the shared library as a program links it.  A first call is where lazy
 * binding would resolve whatever the library calls through its PLT, with a
 * resolver that saves the vector registers on the caller's stack; the
 * documented bounds (4 KB for arrays of at most 64 elements, 20 KB for any)
 * hold for it too.
 *
 * Each case runs in a child forked from a process that has not called the
 * library, so each call is a first one.  The call runs on a stack of its
 * own, painted beforehand, and the deepest byte it changed gives what it
 * took.  The function is called through a pointer taken before the stack
 * is switched: binding the program's own reference to it is the program's
 * business, not the library's.  Prints a line per case and "ok" at the
 * end; exits 0 when every case kept its bound, 77 (skipped) under
 * AddressSanitizer, whose frames are not the library's. */
#define _GNU_SOURCE
#include <tavo/roots.h>

#include <fenv.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define TAVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVO_ASAN 1
#endif
#endif

typedef void (*Array)(size_t, const double *, double *);

enum { stack_size = 65536, paint = 0xa5 };

static struct {
	Array fn;
	size_t n;
	const double *a;
	double *root;
} run;
static ucontext_t caller_context, run_context;

static void run_on_own_stack(void)
{
	run.fn(run.n, run.a, run.root);
}

/* The bytes of stack one call took. */
static size_t stack_taken(Array fn, size_t n, const double *a, double *root)
{
	/* Static: what lives across the context switch must not be kept in
	 * registers that getcontext could clobber. */
	static size_t page, size;
	static unsigned char *map, *stack;
	size_t untouched = 0;
	page = (size_t)sysconf(_SC_PAGESIZE);
	size = (stack_size + page - 1) / page * page;
	map = mmap(NULL, size + page, PROT_READ | PROT_WRITE,
	           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	stack = map + page;
	if (map == MAP_FAILED)
		return (size_t)-1;
	/* A guard page below: an overrun faults rather than passing. */
	mprotect(map, page, PROT_NONE);
	memset(stack, paint, size);
	run.fn = fn;
	run.n = n;
	run.a = a;
	run.root = root;
	getcontext(&run_context);
	run_context.uc_stack.ss_sp = stack;
	run_context.uc_stack.ss_size = size;
	run_context.uc_link = &caller_context;
	makecontext(&run_context, run_on_own_stack, 0);
	swapcontext(&caller_context, &run_context);
	while (untouched < size && stack[untouched] == paint)
		++untouched;
	return size - untouched;
}

/* The worst chunks the kernel stack tests know: elements far from 1,
 * rounding down (blind runs and the bridge between them), mixed with
 * elements a kernel takes from their first guess or packs (negative
 * ones), or not.  The mixed arrays end in arguments the arrays hand to the
 * scalar code (an infinity, a subnormal), so that their calls are made
 * too. */
static void fill(double *a, size_t n, int mixed)
{
	size_t i;
	for (i = 0; i < n; ++i)
		if (mixed)
			a[i] = i % 3 == 0   ? 1e300
			       : i % 3 == 1 ? 0x1.3p-700
			                    : -1e3;
		else
			a[i] = i % 2 ? 1e300 : 0x1.3p-700;
	if (mixed)
		a[n - 1] = n % 2 ? INFINITY : 0x1p-1060;
}

/* One first call in a child: exit status 0 within the bound, 1 over it,
 * 2 when the child could not measure. */
static int first_call(const char *name, Array fn, size_t n, int mixed)
{
	size_t bound = n <= 64 ? 4096 : 20480;
	pid_t child;
	int status;
	/* Else the child would write the parent's pending lines again. */
	fflush(stdout);
	child = fork();
	if (child < 0) {
		perror("fork");
		return 0;
	}
	if (child == 0) {
		double *a = malloc(n * sizeof *a),
		       *root = malloc(n * sizeof *root);
		size_t taken;
		if (!a || !root)
			_exit(2);
		fill(a, n, mixed);
		fesetround(FE_DOWNWARD);
		taken = stack_taken(fn, n, a, root);
		printf("%s, n = %zu, %s: %zu bytes (bound %zu)\n", name, n,
		       mixed ? "mixed" : "far", taken, bound);
		fflush(stdout);
		_exit(taken == (size_t)-1 ? 2 : taken > bound);
	}
	if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
		printf("%s, n = %zu: the child did not exit\n", name, n);
		return 0;
	}
	if (WEXITSTATUS(status) != 0)
		printf("%s, n = %zu, %s: %s\n", name, n,
		       mixed ? "mixed" : "far",
		       WEXITSTATUS(status) == 1 ? "over the bound"
		                                : "not measured");
	return WEXITSTATUS(status) == 0;
}

int main(void)
{
	static const size_t lengths[] = {1, 24, 40, 64, 65, 4096};
	const struct {
		const char *name;
		Array fn;
	} fns[] = {{"_TavoCubeRootArray", _TavoCubeRootArray},
	           {"_TavoSquareRootArray", _TavoSquareRootArray}};
	size_t f, i;
	int mixed, ok = 1;
#ifdef TAVO_ASAN
	printf("skipped: AddressSanitizer's frames are not the library's\n");
	return 77;
#endif
	if (getenv("LD_BIND_NOW") && *getenv("LD_BIND_NOW")) {
		printf(
		    "skipped: LD_BIND_NOW is set, so no call binds lazily\n");
		return 77;
	}
	for (f = 0; f < sizeof fns / sizeof fns[0]; ++f)
		for (i = 0; i < sizeof lengths / sizeof lengths[0]; ++i)
			for (mixed = 0; mixed < 2; ++mixed)
				ok &= first_call(fns[f].name, fns[f].fn,
				                 lengths[i], mixed);
	printf("%s\n", ok ? "ok" : "FAILED");
	return !ok;
}
