/* The korvalin C API: table sets opened, made, measured and sampled from any
 * language that calls C (Python's ctypes, MATLAB's loadlibrary, C#, Julia).
 *
 * Plain C types only. A set is an opaque handle. Every function that can fail
 * returns a korvalin_status; on failure korvalin_last_error() gives the
 * message on the calling thread, naming the file, option or value at fault.
 * No call aborts or lets an exception out. Angles are in degrees, as on the
 * `korvalin` command line. A structured result (a record, a verdict, the
 * figures of a fit) is the JSON document the matching command prints with
 * --json, handed over as a string the caller releases with
 * korvalin_string_free. */
#ifndef KORVALIN_KORVALIN_H
#define KORVALIN_KORVALIN_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(KORVALIN_API_BUILD)
#define KORVALIN_API __declspec(dllexport)
#else
#define KORVALIN_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define KORVALIN_API __attribute__((visibility("default")))
#else
#define KORVALIN_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of this interface; a program built against one checks it. */
#define KORVALIN_API_VERSION 1

/* The shape of a set: 35 nodes (5 polar by 7 azimuth), each one table. */
#define KORVALIN_TABLE_COUNT 35
#define KORVALIN_POLAR_QUANTILES 101
#define KORVALIN_AZIMUTH_ROWS 86
#define KORVALIN_AZIMUTH_QUANTILES 361

/* The grid of the expected distribution: G over [0, 86) degrees in cells of
 * 0.25 degrees, the azimuth over [0, 360) in cells of one degree. */
#define KORVALIN_EXPECTED_POLAR_CELLS 344
#define KORVALIN_EXPECTED_AZIMUTH_CELLS 360

typedef enum korvalin_status {
  KORVALIN_OK = 0,
  KORVALIN_ERROR_ARGUMENT = 1, /* a null or closed handle, a null pointer, a value out of range */
  KORVALIN_ERROR_INPUT = 2,    /* a folder, file, option or data the tools refuse */
  KORVALIN_ERROR_MEMORY = 3,   /* not enough memory for the call */
  KORVALIN_ERROR_INTERNAL = 4  /* anything else; the message says what */
} korvalin_status;

/* KORVALIN_API_VERSION of the library loaded. */
KORVALIN_API int korvalin_api_version(void);

/* The project's version, "1.0.0": the same as `korvalin --version`. */
KORVALIN_API const char* korvalin_version(void);

/* The message of the last call on this thread that failed; "" if none did.
 * Valid until this thread's next call into the library. */
KORVALIN_API const char* korvalin_last_error(void);

/* Releases a string this library returned. NULL is allowed. */
KORVALIN_API void korvalin_string_free(char* text);

/* ---- A table set, read once as one snapshot -------------------------------- */

typedef struct korvalin_set korvalin_set;

/* Reads the set under FOLDER (the folder that holds QVX/) as the library reads
 * it, with its record. On failure *set is NULL. */
KORVALIN_API korvalin_status korvalin_set_open(const char* folder, korvalin_set** set);

/* Releases a set. NULL is allowed. */
KORVALIN_API void korvalin_set_close(korvalin_set* set);

/* The folder the set was opened from, as given. Freed with korvalin_string_free. */
KORVALIN_API korvalin_status korvalin_set_folder(const korvalin_set* set, char** folder);

/* The node grid in load order: table number 100 a + b, its incidence
 * theta_in = 5 (a - 1) and phi_in = 15 (b - 1). Each array holds 35 values. */
KORVALIN_API korvalin_status korvalin_set_nodes(const korvalin_set* set, int* table_numbers,
                                                double* theta_in, double* phi_in);

/* The 101 polar quantiles of a node's table (degrees, probability j/100). */
KORVALIN_API korvalin_status korvalin_set_polar_quantiles(const korvalin_set* set,
                                                          int table_number, double* quantiles);

/* The 86 rows of 361 azimuth quantiles of a node's table, row by row. */
KORVALIN_API korvalin_status korvalin_set_azimuth_quantiles(const korvalin_set* set,
                                                            int table_number, float* quantiles);

/* The set's record as `korvalin tables show --json` gives it ("path",
 * "present", "unreadable", "entries", "notes", "leftovers"). */
KORVALIN_API korvalin_status korvalin_set_record(const korvalin_set* set, char** json);

/* Each node's transmittance as the record keeps it (load order, 35 values);
 * NaN where the record has none. */
KORVALIN_API korvalin_status korvalin_set_transmittance(const korvalin_set* set,
                                                        double* transmittance);

/* ---- The library the host loads, called as the host calls it ---------------- */

/* Calls the scattering library at LIBRARY (its .so or .dll) N times at the
 * incidence, with the set's folder and transmission 1 on a +z normal, ray i
 * seeded as `korvalin trace --seed SEED` seeds it. The scattered directions
 * (x, y, z) go to DIRECTIONS (room for 3 N doubles) in the order of the calls,
 * refused calls left out; *SCATTERED says how many there are. THREADS
 * calling threads, 0 for every core. */
KORVALIN_API korvalin_status korvalin_set_sample(const korvalin_set* set, const char* library,
                                                 double theta_in, double phi_in, uint64_t n,
                                                 uint64_t seed, int threads, double* directions,
                                                 uint64_t* scattered);

/* The exact distribution of what a sound library scatters from the set at an
 * incidence: the probability of G in each polar cell (the rays along the
 * incident ray in the first), of the azimuth in each azimuth cell (in the
 * incident ray's frame), each over the scattered rays, and the share of calls
 * refused. POLAR holds KORVALIN_EXPECTED_POLAR_CELLS values, AZIMUTH
 * KORVALIN_EXPECTED_AZIMUTH_CELLS; REFUSED may be NULL. */
KORVALIN_API korvalin_status korvalin_set_expected(const korvalin_set* set, double theta_in,
                                                   double phi_in, double* polar, double* azimuth,
                                                   double* refused);

/* `korvalin trace --json` of the set through LIBRARY at COUNT incidences:
 * RAYS per incidence, SEED, THREADS (0: every core). AGAINST, when not NULL
 * or empty, is a target as for `tables make` ("--model gaussian --fwhm 20"). */
KORVALIN_API korvalin_status korvalin_set_trace(const korvalin_set* set, const char* library,
                                                const double* theta_in, const double* phi_in,
                                                size_t count, uint64_t rays, uint64_t seed,
                                                int threads, const char* against, char** json);

/* `korvalin tables fidelity --json` of the set against TARGET, a model and
 * its options as for `tables make`: every node, the worst and the verdict. */
KORVALIN_API korvalin_status korvalin_set_fidelity(const korvalin_set* set, const char* target,
                                                   char** json);

/* ---- Making sets ------------------------------------------------------------- */

/* `korvalin tables make MODEL_OPTIONS --tables FOLDER [--replace] --json`:
 * MODEL_OPTIONS names the model and its options as on the command line
 * ("--model elliptical --fwhm-a 20 --fwhm-b 5", "--model fitted --from-fit F",
 * "--model bsdf-xml --xml F"); a value with a space is put in single or
 * double quotes (no escapes). The set is written whole beside any set there
 * and swapped in only with REPLACE; its record beside it. */
KORVALIN_API korvalin_status korvalin_make(const char* model_options, const char* folder,
                                           int replace, char** json);

/* Measured samples: COUNT values, each at incidence (theta_in, phi_in)
 * toward the scattered direction at (polar, azimuth) in the data's frame.
 * Each incidence's samples cover a grid of polar rows by azimuth columns, one
 * value per cell. FRAME is "ray" (G and alpha from the incident ray) or
 * "surface" (theta_s, phi_s); QUANTITY "intensity" or "bsdf". */
typedef struct korvalin_samples {
  size_t count;
  const double* theta_in;
  const double* phi_in;
  const double* polar;
  const double* azimuth;
  const double* value;
  const char* frame;
  const char* quantity;
} korvalin_samples;

/* The measured model of SAMPLES written as a set, as `tables make --model
 * measured` writes one from a CSV file. EXTENSION is "none", "ray-frame" or
 * "direction-cosines": how nodes without data of their own are reached. */
KORVALIN_API korvalin_status korvalin_make_measured(const korvalin_samples* samples,
                                                    const char* extension, const char* folder,
                                                    int replace, char** json);

/* ---- Fitting ------------------------------------------------------------------ */

/* `korvalin fit --json` of SAMPLES, with two keys more: "covariance_ln" (the
 * covariance of the parameters' logarithms, k by k) and "residual_maps" (per
 * incidence, ln data - ln model on its grid, as `fit --png` draws it).
 * The samples are read as `korvalin fit --csv` reads a scan: a cell of a grid
 * without a sample is left out (and said so under "conditioning"), points
 * farther than 85 degrees from the normal are culled.
 * MODEL "gaussian", "elliptical" or "abg";
 * FLOOR nonzero for a constant floor; LOSS as for --loss (NULL: the
 * default); the fitted model written to FITTED_MODEL when that is not NULL or
 * empty, for `tables make --model fitted --from-fit`. */
KORVALIN_API korvalin_status korvalin_fit(const korvalin_samples* samples, const char* model,
                                          int floor, const char* loss, const char* fitted_model,
                                          char** json);

#ifdef __cplusplus
}
#endif

#endif /* KORVALIN_KORVALIN_H */
