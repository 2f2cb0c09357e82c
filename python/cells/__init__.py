"""Many-valued Game of Life boards of hazocell and vekcell, as numpy arrays.

The engine is the programs' own: a board stepped here has the same bits, census, dump,
pattern file, summary and recording as the same board stepped by ``hazocell --batch`` or
``vekcell --batch``.

- :class:`Hazo` has one degree per cell (``degrees``, float32, shape (W, H)).
- :class:`Vek` has a life and a death degree per cell (``life``, ``death``, and
  ``degrees`` of shape (W, H, 2)).
- :func:`ensemble` runs many random boards, one per seed, on local processes or on any
  :class:`concurrent.futures.Executor` (a Dask cluster's ``client.get_executor()``), and
  gives the rows of ``--seeds``.

Arrays are indexed ``[x][y]``: x is the column (0 at the left), y the row (0 at the top).
The engine is stepped with the interpreter's lock released; calls from several threads
take turns on the one engine of the process.
"""

from __future__ import annotations

import concurrent.futures
import functools
import inspect
import io
import multiprocessing
import os
import warnings
from typing import TYPE_CHECKING, Any, ClassVar, Iterable, NamedTuple, Sequence, Union

import numpy as np

from . import _cells

if TYPE_CHECKING:  # pragma: no cover
    import matplotlib.figure
    import pandas

__all__ = ["Hazo", "Vek", "Summary", "CellsWarning", "ensemble"]

PathLike = Union[str, "os.PathLike[str]"]

_MAX_GENERATIONS = 2**31 - 1


class CellsWarning(UserWarning):
    """A program's message about a file it did use: a record skipped, a field read as 0."""


class Summary(NamedTuple):
    """One run as ``--summary`` gives it.

    ``census`` is the census after the last step; ``first_repeat`` the first generation
    whose board equals that of an earlier one, ``period`` how far back (1: a still board),
    both None when no board repeats. ``row`` is the CSV row itself, with its newline.
    """

    seed: int | None
    census: tuple[int, ...]
    first_repeat: int | None
    period: int | None
    row: str


def _number(value: str) -> int | None:
    return int(value) if value else None


def _summary(row: str) -> Summary:
    fields = row.rstrip("\n").split(",")
    census = tuple(int(v) for v in fields[1:-2])
    return Summary(_number(fields[0]), census, _number(fields[-2]), _number(fields[-1]), row)


def _whole(name: str, value: Any, low: int, high: int) -> int:
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name}: {value!r} is not a whole number")
    if not low <= value <= high:
        raise ValueError(f"{name}: {value} is not in {low}..{high}")
    return int(value)


def _path(path: PathLike) -> str:
    return os.fsdecode(os.fspath(path))


def _pair(name: str, value: Sequence[Any]) -> tuple[int, int]:
    try:
        w, h = value
    except (TypeError, ValueError):
        raise ValueError(f"{name}: {value!r} is not a pair (width, height)") from None
    return _whole(name, w, 1, 2**31 - 1), _whole(name, h, 1, 2**31 - 1)


def _breakpoints(name: str, rule: Any) -> list[float]:
    """The breakpoints of a rule as the engine takes them: four (hazocell) or the life
    rule's four then the death rule's (vekcell)."""
    try:
        if name == "vekcell":
            life, death = rule
            rule = [*life, *death]
        return [float(v) for v in rule]
    except (TypeError, ValueError):
        wanted = "a pair (life rule, death rule)" if name == "vekcell" else "a sequence of numbers"
        raise ValueError(f"rule: {rule!r} is not {wanted}") from None


def _failed(why: str, path: str, what: str) -> None:
    if why:
        raise OSError(f"{path}: cannot {what}: {why}")


class _Board:
    _game: ClassVar[Any]
    _name: ClassVar[str]

    def __init__(self, size: Sequence[int], rule: Sequence[float], live: float, cyclic: bool) -> None:
        width, height = _pair("size", size)
        breakpoints = _breakpoints(self._name, rule)
        self._b = _cells.Board(self._game, width, height, breakpoints, float(live), bool(cyclic))
        self._shape: tuple[int, ...] = tuple(self._b.get_degrees().shape)

    def __repr__(self) -> str:
        return (
            f"{type(self).__name__}(size={self.size}, cyclic={self.cyclic}, generation={self.generation}, "
            f"census={self.census.tolist()})"
        )

    @property
    def size(self) -> tuple[int, int]:
        """(width, height) in cells."""
        return (self._b.width, self._b.height)

    @property
    def cyclic(self) -> bool:
        """Whether the edges wrap around (the board is a torus)."""
        return self._b.cyclic

    @cyclic.setter
    def cyclic(self, value: bool) -> None:
        self._b.cyclic = bool(value)

    @property
    def generation(self) -> int:
        """Steps taken since the board was last filled, loaded or set."""
        return self._b.generation

    @property
    def census_columns(self) -> tuple[str, ...]:
        """The names of the census columns, as in the batch CSV's header."""
        return tuple(self._b.census_columns.split(","))

    @property
    def census(self) -> np.ndarray:
        """The census of the board as it stands (int32, one count per column)."""
        return np.array(self._b.census(), dtype=np.int32)

    @property
    def degrees(self) -> np.ndarray:
        """The board as a new float32 array indexed [x][y], bit for bit.

        Assign a whole array (float32, of this shape) to set the board; changing the array
        returned does not change the board.
        """
        return self._b.get_degrees()

    @degrees.setter
    def degrees(self, value: np.ndarray) -> None:
        self._set(value, self._shape)

    def _set(self, value: Any, shape: tuple[int, ...]) -> None:
        array = np.asarray(value)
        if array.dtype != np.float32:
            raise ValueError(f"degrees: dtype {array.dtype}, not float32")
        if array.shape != shape:
            raise ValueError(f"degrees: shape {array.shape}, not {shape}")
        self._b.set_degrees(np.ascontiguousarray(array))

    def fill_random(self, pct: int, pct1: int, seed: int | None = None) -> None:
        """Fills the board as ``--random pct,pct1 --seed seed`` does.

        pct percent of the cells get a degree, pct1 percent of those a full one; without a
        seed the generator is seeded from the clock.
        """
        pct = _whole("pct", pct, 0, 100)
        pct1 = _whole("pct1", pct1, 0, 100)
        if seed is not None:
            seed = _whole("seed", seed, 0, 2**32 - 1)
        self._b.fill_random(pct, pct1, seed)

    def load(self, path: PathLike) -> None:
        """Loads a pattern file or a file that :meth:`dump` (``--dump``) wrote.

        A file that cannot be opened raises OSError (FileNotFoundError when it is missing),
        one that is refused ValueError, both with the program's messages; a file that is
        used with messages (records skipped, ...) gives a :class:`CellsWarning` for each.
        The board stays as it was when the file is not used.
        """
        name = _path(path)
        loaded = self._b.load(name)
        text = "\n".join(loaded.messages)
        if loaded.code == 1:
            if not os.path.lexists(name):
                raise FileNotFoundError(2, text, name)
            raise OSError(f"{name}: {text}")
        if loaded.code != 0:
            raise ValueError(text)
        for message in loaded.messages:
            warnings.warn(message, CellsWarning, stacklevel=2)

    def step(self, n: int = 1) -> None:
        """Steps the board n generations."""
        # The plain case first: a loop of step() calls pays for this check every step.
        if type(n) is not int or n < 0:
            n = _whole("n", n, 0, 2**63 - 1)
        self._b.step(n)

    def run(self, n: int) -> np.ndarray:
        """Steps n generations; the census after each, shape (n, columns), int32.

        The rows are those of the batch CSV without the generation column.
        """
        return self._b.run(_whole("n", n, 0, 2**63 - 1))

    def summary(self, n: int) -> Summary:
        """Steps n generations as ``--summary`` does and gives its row.

        The seed is that of the last :meth:`fill_random` (None without one).
        """
        return _summary(self._b.summary(_whole("n", n, 0, _MAX_GENERATIONS)))

    def dump(self, path: PathLike) -> None:
        """Writes the board as ``--dump`` does: a CSV that :meth:`load` reads back bit for bit."""
        name = _path(path)
        _failed(self._b.dump(name), name, "write the dump")

    def save(self, path: PathLike) -> None:
        """Writes the board as a pattern file, as ``--save`` does.

        What ``--save`` says about a file it wrote (degrees that nine characters cannot
        hold exactly, ...) comes as a :class:`CellsWarning`.
        """
        name = _path(path)
        why, note = self._b.save(name)
        _failed(why, name, "write the board")
        if note:
            warnings.warn(f"{name}: {note}", CellsWarning, stacklevel=2)

    def _record(self, path: PathLike, n: int, components: bool) -> None:
        name = _path(path)
        _failed(self._b.record(name, _whole("n", n, 0, _MAX_GENERATIONS), components), name, "record")

    def plot(self, n: int, path: PathLike | None = None) -> matplotlib.figure.Figure | None:
        """The census over generations 0 to n, stepping the board n generations.

        With a path (.png or .svg) the chart is drawn as ``--plot`` draws it and None is
        returned; without one, a matplotlib Figure is, with a panel for each group of
        four columns.
        """
        n = _whole("n", n, 0, _MAX_GENERATIONS)
        if path is not None:
            name = _path(path)
            why = self._b.plot(name, n)
            if why:
                raise OSError(why)
            return None
        from matplotlib.figure import Figure

        rows = np.vstack([self.census[np.newaxis, :], self.run(n)])
        names = self.census_columns
        panels = (len(names) + 3) // 4
        figure = Figure(figsize=(9.6, 3 * panels), layout="constrained")
        axes = figure.subplots(panels, 1, sharex=True, squeeze=False)[:, 0]
        for p, ax in enumerate(axes):
            for k in range(4 * p, min(4 * p + 4, len(names))):
                ax.plot(np.arange(n + 1), rows[:, k], label=names[k])
            ax.set_ylabel("cells")
            ax.legend(loc="upper right")
        axes[-1].set_xlabel("generation")
        return figure


class Hazo(_Board):
    """A hazocell board: one float32 degree per cell, normally in [0, 1].

    The sum of the eight neighbours' degrees drives a piecewise-linear rule with the
    breakpoints ``rule``; a cell of degree ``live`` or more counts as live. With
    ``cyclic`` the edges wrap around. The board starts empty (every degree +0).

    Any size and rule steps, as ``--size``, ``--rule`` and ``--live`` make them (W and H
    in 1..16384, at most 2**26 cells; breakpoints finite and increasing); ``record``
    draws boards up to 320 x 160, as ``--record`` does (larger ones raise ValueError).

    Census columns: s1 (degree exactly 1), s2 (exactly 0), s3 (in [0.5, 1)), s4 (the rest).
    """

    _game = _cells.Game.hazo
    _name = "hazocell"

    def __init__(
        self,
        size: tuple[int, int] = (64, 32),
        rule: tuple[float, float, float, float] = (1, 2, 3, 4),
        live: float = 0.5,
        cyclic: bool = True,
    ) -> None:
        super().__init__(size, rule, live, cyclic)

    def record(self, path: PathLike, n: int) -> None:
        """Records generations 0 to n as an animated GIF, as ``--batch --record`` does."""
        self._record(path, n, False)


class Vek(_Board):
    """A vekcell board: a life and a death degree (float32) per cell.

    ``rule`` is the breakpoints of the life rule and of the death rule; ``live`` the
    projection ((life - death) + 1) / 2 from which a cell counts as live. The board starts
    with every cell (life 0, death 1).

    Any size and rule steps, as ``--size``, ``--rule`` and ``--live`` make them (W and H
    in 1..16384, at most 2**26 cells; each rule's breakpoints finite and increasing);
    ``record`` draws boards up to 320 x 160, as ``--record`` does (larger ones raise
    ValueError).

    Census columns: the four classes of hazocell for the life degrees (s1..s4), the death
    degrees (s12..s42) and the projections (s13..s43).
    """

    _game = _cells.Game.vek
    _name = "vekcell"

    def __init__(
        self,
        size: tuple[int, int] = (64, 32),
        rule: tuple[tuple[float, float, float, float], tuple[float, float, float, float]] = (
            (1, 2, 3, 4),
            (4, 5, 6, 7),
        ),
        live: float = 0.0,
        cyclic: bool = True,
    ) -> None:
        super().__init__(size, rule, live, cyclic)

    @property
    def life(self) -> np.ndarray:
        """The life degrees, a new float32 array (W, H); assign one to set them."""
        return self.degrees[:, :, 0].copy()

    @life.setter
    def life(self, value: np.ndarray) -> None:
        self._component(0, value)

    @property
    def death(self) -> np.ndarray:
        """The death degrees, a new float32 array (W, H); assign one to set them."""
        return self.degrees[:, :, 1].copy()

    @death.setter
    def death(self, value: np.ndarray) -> None:
        self._component(1, value)

    def _component(self, k: int, value: Any) -> None:
        array = np.asarray(value)
        if array.dtype != np.float32:
            raise ValueError(f"degrees: dtype {array.dtype}, not float32")
        if array.shape != self._shape[:2]:
            raise ValueError(f"degrees: shape {array.shape}, not {self._shape[:2]}")
        both = self.degrees
        both[:, :, k] = array
        self._set(both, self._shape)

    def record(self, path: PathLike, n: int, view: str = "projection") -> None:
        """Records generations 0 to n as an animated GIF, as ``--batch --record`` does,
        in the projection view or the component view (``view="components"``)."""
        if view not in ("projection", "components"):
            raise ValueError(f"view: {view!r} is not 'projection' or 'components'")
        self._record(path, n, view == "components")


_GAMES = {"hazocell": _cells.Game.hazo, "vekcell": _cells.Game.vek}


def _game_of(program: Any) -> str:
    if isinstance(program, type) and issubclass(program, _Board):
        return program._name
    if program in _GAMES:
        return program
    raise ValueError(f"program: {program!r} is not 'hazocell', 'vekcell', cells.Hazo or cells.Vek")


def _seed_rows(program: str, shape: tuple, seeds: list[int], generations: int, pct: int, pct1: int,
               cyclic: bool) -> str:
    """The ``--seeds`` rows of these seeds; what each task of :func:`ensemble` runs."""
    width, height, breakpoints, live = shape
    return _cells.Board.seed_rows(_GAMES[program], width, height, breakpoints, live, seeds, generations, pct, pct1,
                                  cyclic)


def _chunks(seeds: list[int], parts: int) -> list[list[int]]:
    parts = max(1, min(parts, len(seeds)))
    size = -(-len(seeds) // parts)
    return [seeds[i : i + size] for i in range(0, len(seeds), size)]


def ensemble(
    program: Any,
    seeds: Iterable[int],
    generations: int,
    pct: int,
    pct1: int,
    *,
    executor: concurrent.futures.Executor | None = None,
    jobs: int | None = None,
    cyclic: bool = True,
    size: tuple[int, int] | None = None,
    rule: Any = None,
    live: float | None = None,
    frame: bool | None = None,
) -> pandas.DataFrame | np.ndarray:
    """The rows of ``--random pct,pct1 --seeds``: one random board per seed, each stepped
    ``generations`` times, its census, first repeat and period.

    ``program`` is ``"hazocell"``, ``"vekcell"``, :class:`Hazo` or :class:`Vek`; ``seeds``
    any whole numbers in 0..4294967295 (a ``range``), in the order of the rows. ``size``,
    ``rule`` and ``live`` make the boards as they make a :class:`Hazo` or :class:`Vek`
    (``--size``, ``--rule``, ``--live``; default: the program's).

    The seeds are split into tasks: without ``executor`` they run in ``jobs`` local
    processes (default: one per processor; 1 runs them here); with one (any
    :class:`concurrent.futures.Executor`, such as a Dask ``client.get_executor()``) they run
    on it, in about 4 x ``jobs`` tasks (default 32). The rows are the same either way.

    The result is a pandas DataFrame with the columns of ``--seeds``' header when pandas can
    be imported (and ``frame`` is not False): first_repeat and period are nullable
    integers, so that ``df.to_csv(index=False)`` writes what ``--seeds`` writes. Otherwise a
    numpy structured array, with -1 where no board repeats.
    """
    name = _game_of(program)
    seed_list = [_whole("seed", s, 0, 2**32 - 1) for s in seeds]
    generations = _whole("generations", generations, 0, _MAX_GENERATIONS)
    pct = _whole("pct", pct, 0, 100)
    pct1 = _whole("pct1", pct1, 0, 100)
    if jobs is not None:
        jobs = _whole("jobs", jobs, 1, 4096)
    cyclic = bool(cyclic)
    kind = Hazo if name == "hazocell" else Vek
    defaults = inspect.signature(kind.__init__).parameters
    default_size, default_rule, default_live = (defaults[k].default for k in ("size", "rule", "live"))
    width, height = _pair("size", default_size if size is None else size)
    shape = (width, height, _breakpoints(name, default_rule if rule is None else rule),
             float(default_live if live is None else live))
    if executor is None:
        local = jobs or os.cpu_count() or 1
        if local == 1 or len(seed_list) <= 1:
            text = _seed_rows(name, shape, seed_list, generations, pct, pct1, cyclic)
        else:
            context = multiprocessing.get_context("forkserver")
            with concurrent.futures.ProcessPoolExecutor(max_workers=local, mp_context=context) as pool:
                text = _run_on(pool, name, shape, seed_list, generations, pct, pct1, cyclic, 4 * local)
    else:
        text = _run_on(executor, name, shape, seed_list, generations, pct, pct1, cyclic, 4 * (jobs or 8))
    return _table(_summary_header(name), text, frame)


@functools.lru_cache(maxsize=None)
def _summary_header(name: str) -> str:
    return (Hazo if name == "hazocell" else Vek)()._b.summary_header


def _run_on(
    executor: concurrent.futures.Executor,
    name: str,
    shape: tuple,
    seeds: list[int],
    generations: int,
    pct: int,
    pct1: int,
    cyclic: bool,
    parts: int,
) -> str:
    if not seeds:
        return ""
    futures = [
        executor.submit(_seed_rows, name, shape, chunk, generations, pct, pct1, cyclic)
        for chunk in _chunks(seeds, parts)
    ]
    return "".join(f.result() for f in futures)


def _table(header: str, text: str, frame: bool | None) -> pandas.DataFrame | np.ndarray:
    columns = header.split(",")
    pandas = None
    if frame is not False:
        try:
            import pandas
        except ImportError:
            if frame:
                raise
    if pandas is not None:
        types = {c: "int64" for c in columns}
        types["first_repeat"] = types["period"] = "Int64"
        if not text:
            return pandas.DataFrame({c: pandas.Series(dtype=t) for c, t in types.items()})
        return pandas.read_csv(io.StringIO(text), names=columns, header=None, dtype=types)
    dtype = np.dtype([("seed", np.uint32)] + [(c, np.int32) for c in columns[1:-2]] +
                     [("first_repeat", np.int32), ("period", np.int32)])
    lines = text.splitlines()
    out = np.zeros(len(lines), dtype=dtype)
    for i, line in enumerate(lines):
        out[i] = tuple(int(v) if v else -1 for v in line.split(","))
    return out
