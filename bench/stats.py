"""Medians and quartiles of a run's samples, and the ratio of a figure to its floor."""


def quantile(values, q):
    """Linear interpolation between the closest ranks (numpy's default), q in [0, 1]."""
    if not values:
        return None
    ordered = sorted(values)
    at = q * (len(ordered) - 1)
    low = int(at)
    high = min(low + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (at - low)


def median(values):
    return quantile(values, 0.5)


def summary(values):
    """{'n', 'median', 'p25', 'p75'} of the samples (None figures when there are none)."""
    return {'n': len(values), 'median': median(values), 'p25': quantile(values, 0.25),
            'p75': quantile(values, 0.75)}


def ratio(figure, floor):
    if figure is None or not floor:
        return None
    return figure / floor


def paired_ratio(figures, floors):
    """Median of the ratios of runs taken side by side (a slow spell hits both of a pair)."""
    return median([a / b for a, b in zip(figures, floors) if b])
