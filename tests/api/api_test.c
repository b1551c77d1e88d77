/* The C API from C: a set made, opened, read, sampled through the scattering
 * library, measured against its model and traced; a model fitted to arrays;
 * and every failure answered with its status and a message that names it.
 *
 *   api_test LIBRARY SCRATCH_FOLDER [DIRECTIONS_FILE]
 *
 * LIBRARY is the scattering library the host loads; SCRATCH_FOLDER receives
 * the sets; DIRECTIONS_FILE, when given, receives the first sampled
 * directions, one "x y z" line each with 17 digits, to compare platforms. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "korvalin/korvalin.h"

/* Count of failed checks. Checks never stop the run, so every failure in one run is reported, and
   main returns 1 if any occurred. */
static int failures = 0;

/* The do/while(0) wrapper makes CHECK a single statement, so it works after an unbraced if or for,
   as in TestTables and TestSampling. */
#define CHECK(condition)                                                  \
  do {                                                                    \
    if (!(condition)) {                                                   \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                         \
    }                                                                     \
  } while (0)

/* A call that must fail with STATUS and a message holding PART. */
static void CheckRefused(korvalin_status status, korvalin_status expected, const char* part,
                         int line) {
  const char* message = korvalin_last_error();
  /* strstr accepts PART anywhere in the message, so the check pins down which argument or input
     was named, not the wording around it. */
  if (status != expected || strstr(message, part) == NULL) {
    fprintf(stderr, "%s:%d: expected status %d with \"%s\", got %d: \"%s\"\n", __FILE__, line,
            (int)expected, part, (int)status, message);
    ++failures;
  }
}
/* Passing __LINE__ through the macro makes a failure report the caller's line rather than one
   inside CheckRefused. */
#define CHECK_REFUSED(call, status, part) CheckRefused((call), (status), (part), __LINE__)

/* A call that must succeed. */
static int Succeeded(korvalin_status status, int line) {
  if (status == KORVALIN_OK) return 1;
  fprintf(stderr, "%s:%d: status %d: %s\n", __FILE__, line, (int)status, korvalin_last_error());
  ++failures;
  return 0;
}
#define SUCCEEDED(call) Succeeded((call), __LINE__)

static const double Pi = 3.14159265358979323846;

/* G, the angle between a scattered direction and the incident ray, degrees. */
static double PolarFromRay(const double* d, const double* incident) {
  double c = d[0] * incident[0] + d[1] * incident[1] + d[2] * incident[2];
  /* Rounding can push the dot product of two unit vectors slightly above 1, where acos returns
     NaN; clamping maps that case to 0 degrees. */
  if (c > 1.0) c = 1.0;
  return acos(c) * 180.0 / Pi;
}

static char* JoinPath(const char* folder, const char* name) {
  /* The 2 extra bytes hold the '/' separator and the terminating NUL. */
  char* path = malloc(strlen(folder) + strlen(name) + 2);
  sprintf(path, "%s/%s", folder, name);
  return path;
}

static void TestVersion(void) {
  CHECK(korvalin_api_version() == KORVALIN_API_VERSION);
  CHECK(strlen(korvalin_version()) > 0);
  /* No call has failed yet, so the last error message must still be empty. */
  CHECK(strcmp(korvalin_last_error(), "") == 0);
}

static void TestRefusedMakes(const char* folder) {
  char* json = NULL;
  /* An elliptical model given only --fwhm-a must be refused, and the message must name the missing
     --fwhm-b. The json pointer must stay NULL on failure. */
  CHECK_REFUSED(korvalin_make("--model elliptical --fwhm-a 20", folder, 1, &json),
                KORVALIN_ERROR_INPUT, "--fwhm-b");
  CHECK(json == NULL);
  CHECK_REFUSED(korvalin_make("--model no-such-model", folder, 1, &json), KORVALIN_ERROR_INPUT,
                "no-such-model");
  CHECK_REFUSED(korvalin_make(NULL, folder, 1, &json), KORVALIN_ERROR_ARGUMENT, "model_options");
}

static void TestRefusedOpens(const char* scratch) {
  /* set starts as a non-null dummy, so the check after the refused open proves the library wrote
     NULL into it. */
  korvalin_set* set = (korvalin_set*)1;
  char* missing = JoinPath(scratch, "no-such-set");
  CHECK_REFUSED(korvalin_set_open(missing, &set), KORVALIN_ERROR_INPUT, "no-such-set");
  CHECK(set == NULL);
  free(missing);
  CHECK_REFUSED(korvalin_set_open(NULL, &set), KORVALIN_ERROR_ARGUMENT, "folder");
  CHECK_REFUSED(korvalin_set_polar_quantiles(NULL, 101, NULL), KORVALIN_ERROR_ARGUMENT, "handle");
  /* Closing a NULL set must return without failing the run. */
  korvalin_set_close(NULL);
}

static void TestTables(korvalin_set* set) {
  int numbers[KORVALIN_TABLE_COUNT];
  double theta[KORVALIN_TABLE_COUNT], phi[KORVALIN_TABLE_COUNT], tau[KORVALIN_TABLE_COUNT];
  double polar[KORVALIN_POLAR_QUANTILES];
  /* static keeps this array, one float per azimuth row and quantile, out of the stack frame. */
  static float azimuth[KORVALIN_AZIMUTH_ROWS * KORVALIN_AZIMUTH_QUANTILES];
  int j;
  char* json = NULL;
  if (SUCCEEDED(korvalin_set_nodes(set, numbers, theta, phi))) {
    /* Nodes come back in TableRow order: index 0 is 101, index 7 is 201, and index 34 is 507.
       Index 8 is node 202, at theta 5 and phi 15; node 507 sits at theta 20 and phi 90. */
    CHECK(numbers[0] == 101 && numbers[7] == 201 && numbers[34] == 507);
    CHECK(theta[34] == 20.0 && phi[34] == 90.0 && theta[8] == 5.0 && phi[8] == 15.0);
  }
  if (SUCCEEDED(korvalin_set_polar_quantiles(set, 304, polar))) {
    /* Quantiles must never decrease with cumulative probability, and entry 100 must stay below the
       86-degree limit that table loading enforces. */
    for (j = 1; j < KORVALIN_POLAR_QUANTILES; ++j) CHECK(polar[j] >= polar[j - 1]);
    CHECK(polar[100] > 0.0 && polar[100] < 86.0);
  }
  if (SUCCEEDED(korvalin_set_azimuth_quantiles(set, 507, azimuth))) {
    CHECK(azimuth[0] >= 0.0f && azimuth[360] <= 360.0f);
  }
  /* 108 has azimuth index 8, past the seven azimuth nodes, so it is refused and the message echoes
     the number. */
  CHECK_REFUSED(korvalin_set_polar_quantiles(set, 108, polar), KORVALIN_ERROR_ARGUMENT, "108");
  CHECK_REFUSED(korvalin_set_polar_quantiles(set, 101, NULL), KORVALIN_ERROR_ARGUMENT,
                "quantiles");
  if (SUCCEEDED(korvalin_set_record(set, &json))) {
    CHECK(strstr(json, "\"present\": true") != NULL);
    CHECK(strstr(json, "elliptical") != NULL);
    korvalin_string_free(json);
  }
  /* An analytic model's record keeps no transmittance. */
  if (SUCCEEDED(korvalin_set_transmittance(set, tau))) CHECK(isnan(tau[0]) && isnan(tau[34]));
}

/* Sampling: the same directions on one thread and on four, unit vectors
 * distributed as the exact distribution says; beyond the grid, none. */
static void TestSampling(korvalin_set* set, const char* library, const char* directionsFile) {
  /* Bins covers one-degree polar bins 0 to 85, the range below the 86-degree table limit. */
  enum { N = 40000, Bins = 86 };
  const double thetaIn = 10.0, phiIn = 30.0;
  double* one = malloc(3 * N * sizeof(double));
  double* four = malloc(3 * N * sizeof(double));
  double expectedPolar[KORVALIN_EXPECTED_POLAR_CELLS], expectedAzimuth[KORVALIN_EXPECTED_AZIMUTH_CELLS];
  double counted[Bins] = {0}, wanted[Bins] = {0};
  double incident[3], refused = -1.0, sum = 0.0, distance = 0.0;
  uint64_t scatteredOne = 0, scatteredFour = 0, i;
  int b;
  /* The incident ray as a unit vector, with theta measured from +z and phi from +x in the
     xy-plane; PolarFromRay measures the scattering angle against it. */
  incident[0] = sin(thetaIn * Pi / 180.0) * cos(phiIn * Pi / 180.0);
  incident[1] = sin(thetaIn * Pi / 180.0) * sin(phiIn * Pi / 180.0);
  incident[2] = cos(thetaIn * Pi / 180.0);

  /* The same seed 7 on one thread and on four must give the same count and byte-identical
     directions. */
  if (SUCCEEDED(korvalin_set_sample(set, library, thetaIn, phiIn, N, 7, 1, one, &scatteredOne)) &&
      SUCCEEDED(korvalin_set_sample(set, library, thetaIn, phiIn, N, 7, 4, four, &scatteredFour))) {
    CHECK(scatteredOne == N && scatteredFour == N);
    CHECK(memcmp(one, four, 3 * N * sizeof(double)) == 0);
    for (i = 0; i < scatteredOne; ++i) {
      const double* d = one + 3 * i;
      CHECK(fabs(d[0] * d[0] + d[1] * d[1] + d[2] * d[2] - 1.0) < 1e-12);
      /* Truncation to int bins by whole degrees: 10.7 degrees lands in bin 10, and angles of 86 or
         more are left uncounted. */
      b = (int)PolarFromRay(d, incident);
      /* Each direction adds 1/N, so counted holds a probability per bin. */
      if (b < Bins) counted[b] += 1.0 / N;
    }
    if (directionsFile) {
      FILE* out = fopen(directionsFile, "w");
      CHECK(out != NULL);
      if (out) {
        /* Only the first 1000 directions are written. %.17g prints enough digits to round-trip a
           double, so files from two platforms can be compared exactly. */
        for (i = 0; i < 1000; ++i)
          fprintf(out, "%.17g %.17g %.17g\n", one[3 * i], one[3 * i + 1], one[3 * i + 2]);
        fclose(out);
      }
    }
  }
  if (SUCCEEDED(korvalin_set_expected(set, thetaIn, phiIn, expectedPolar, expectedAzimuth,
                                      &refused))) {
    /* At 10 degrees incidence the expected refused fraction must be exactly 0. */
    CHECK(refused == 0.0);
    for (i = 0; i < KORVALIN_EXPECTED_POLAR_CELLS; ++i) {
      sum += expectedPolar[i];
      /* i / 4 sums four consecutive expected cells into each bin of wanted; cells 4 to 7 go to bin
         1. */
      wanted[i / 4] += expectedPolar[i];
    }
    CHECK(fabs(sum - 1.0) < 1e-9);
    /* Total variation over one-degree bins: sampling alone gives about 0.02 here. */
    for (b = 0; b < Bins; ++b) distance += 0.5 * fabs(counted[b] - wanted[b]);
    /* The distance is half the L1 difference, so it lies between 0 and 1; 0.05 leaves room above
       the sampling noise. */
    CHECK(distance < 0.05);
  }
  /* At 30 degrees every call lies beyond the grid and is refused. */
  if (SUCCEEDED(korvalin_set_sample(set, library, 30.0, 0.0, 100, 1, 2, one, &scatteredOne)))
    CHECK(scatteredOne == 0);
  /* A library path that cannot be loaded is an input error, and the message names the path. */
  CHECK_REFUSED(korvalin_set_sample(set, "no-such-library.so", 0, 0, 10, 1, 1, one, &scatteredOne),
                KORVALIN_ERROR_INPUT, "no-such-library.so");
  /* A NaN incidence angle is an argument error naming theta_in. */
  CHECK_REFUSED(korvalin_set_sample(set, library, NAN, 0, 10, 1, 1, one, &scatteredOne),
                KORVALIN_ERROR_ARGUMENT, "theta_in");
  /* A negative thread count is refused as an argument error. */
  CHECK_REFUSED(korvalin_set_sample(set, library, 0, 0, 10, 1, -1, one, &scatteredOne),
                KORVALIN_ERROR_ARGUMENT, "threads");
  CHECK_REFUSED(korvalin_set_sample(set, library, 0, 0, 10, 1, 1, NULL, &scatteredOne),
                KORVALIN_ERROR_ARGUMENT, "directions");
  free(one);
  free(four);
}

static void TestTraceAndFidelity(korvalin_set* set, const char* library) {
  /* Two incidences inside the grid: normal incidence, and 12.5 degrees at azimuth 40. */
  const double theta[2] = {0.0, 12.5}, phi[2] = {0.0, 40.0};
  char* json = NULL;
  if (SUCCEEDED(korvalin_set_trace(set, library, theta, phi, 2, 20000, 1, 2, NULL, &json))) {
    CHECK(strstr(json, "\"incidences\"") != NULL);
    korvalin_string_free(json);
  }
  /* A model option naming no known model is an input error, and the message names it. */
  CHECK_REFUSED(korvalin_set_trace(set, library, theta, phi, 2, 100, 1, 2, "--model nothing", &json),
                KORVALIN_ERROR_INPUT, "nothing");
  if (SUCCEEDED(korvalin_set_fidelity(set, "--model elliptical --fwhm-a 20 --fwhm-b 5", &json))) {
    /* The set was made from this same elliptical model, so the fidelity report must pass. */
    CHECK(strstr(json, "\"worst\"") != NULL && strstr(json, "\"passed\": true") != NULL);
    korvalin_string_free(json);
  }
}

/* A gaussian of 20 degrees FWHM on a grid about the ray at normal incidence,
 * fitted, written as a fitted model and made into a set. */
static void TestFit(const char* scratch) {
  /* 21 polar rows from 0 to 40 degrees in steps of 2, times 12 azimuths from 0 to 330 in steps of
     30, all at normal incidence. */
  enum { Rows = 21, Columns = 12, Count = Rows * Columns };
  double thetaIn[Count], phiIn[Count], polar[Count], azimuth[Count], value[Count];
  korvalin_samples samples;
  char* fitted = JoinPath(scratch, "fitted.txt");
  char* folder = JoinPath(scratch, "fitted-set");
  /* The 40 extra bytes cover the 26-character "--model fitted --from-fit " prefix and its NUL. */
  char* options = malloc(strlen(fitted) + 40);
  char* json = NULL;
  int r, c, k = 0;
  for (r = 0; r < Rows; ++r)
    for (c = 0; c < Columns; ++c, ++k) {
      thetaIn[k] = 0.0;
      phiIn[k] = 0.0;
      polar[k] = 2.0 * r;
      azimuth[k] = 30.0 * c;
      /* A gaussian in FWHM form, exp(-4 ln2 x^2 / 400) with FWHM 20; at polar 10 the value is
         exactly 0.5. */
      value[k] = exp(-4.0 * log(2.0) * polar[k] * polar[k] / 400.0);
    }
  samples.count = Count;
  samples.theta_in = thetaIn;
  samples.phi_in = phiIn;
  samples.polar = polar;
  samples.azimuth = azimuth;
  samples.value = value;
  samples.frame = "ray";
  samples.quantity = "intensity";
  if (SUCCEEDED(korvalin_fit(&samples, "gaussian", 0, NULL, fitted, &json))) {
    const char* fwhm = strstr(json, "\"value\": ");
    /* The text "value": plus a space is 9 characters, so atof starts at the number after the first
       such field; the fit must recover 20 within 0.01. */
    CHECK(fwhm != NULL && fabs(atof(fwhm + 9) - 20.0) < 0.01);
    korvalin_string_free(json);
    sprintf(options, "--model fitted --from-fit %s", fitted);
    if (SUCCEEDED(korvalin_make(options, folder, 1, &json))) korvalin_string_free(json);
  }
  if (SUCCEEDED(korvalin_make_measured(&samples, "ray-frame", folder, 1, &json))) {
    CHECK(strstr(json, "\"measured\"") != NULL);
    korvalin_string_free(json);
  }
  value[3] = NAN;
  CHECK_REFUSED(korvalin_fit(&samples, "gaussian", 0, NULL, NULL, &json), KORVALIN_ERROR_INPUT,
                "samples line 3");
  /* Restoring the value means the next refusal is caused by the unknown frame alone. */
  value[3] = 1.0;
  samples.frame = "sideways";
  CHECK_REFUSED(korvalin_fit(&samples, "gaussian", 0, NULL, NULL, &json), KORVALIN_ERROR_ARGUMENT,
                "sideways");
  free(fitted);
  free(folder);
  free(options);
}

int main(int argc, char** argv) {
  korvalin_set* set = NULL;
  char* folder;
  char* json = NULL;
  /* Usage errors exit with 2, apart from the 1 that reports failed checks. */
  if (argc < 3) {
    fprintf(stderr, "usage: api_test LIBRARY SCRATCH_FOLDER [DIRECTIONS_FILE]\n");
    return 2;
  }
  folder = JoinPath(argv[2], "elliptical");
  TestVersion();
  TestRefusedMakes(folder);
  TestRefusedOpens(argv[2]);
  if (SUCCEEDED(korvalin_make("--model elliptical --fwhm-a 20 --fwhm-b 5", folder, 1, &json))) {
    CHECK(strstr(json, "\"model\": \"elliptical\"") != NULL);
    korvalin_string_free(json);
  }
  /* The table, sampling, trace and fidelity tests run only on a set that opened, and the set is
     closed after all of them. */
  if (SUCCEEDED(korvalin_set_open(folder, &set))) {
    TestTables(set);
    TestSampling(set, argv[1], argc > 3 ? argv[3] : NULL);
    TestTraceAndFidelity(set, argv[1]);
    korvalin_set_close(set);
  }
  /* TestFit builds its own sets under the scratch folder, so it runs whether or not the elliptical
     set opened. */
  TestFit(argv[2]);
  free(folder);
  if (failures) fprintf(stderr, "%d checks failed\n", failures);
  return failures ? 1 : 0;
}
