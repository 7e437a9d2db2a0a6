-- 集約のサンプル
-- 状態遷移関数と最終関数を定義してから集約を作成します。

-- 状態遷移関数: 状態 (合計と件数) に値を一つ加えます
CREATE FUNCTION sample_avg_step(state numeric[], value numeric)
RETURNS numeric[]
LANGUAGE sql IMMUTABLE
AS $$ SELECT ARRAY[state[1] + coalesce(value, 0), state[2] + CASE WHEN value IS NULL THEN 0 ELSE 1 END] $$;

-- 最終関数: 状態から平均値を求めます
CREATE FUNCTION sample_avg_final(state numeric[])
RETURNS numeric
LANGUAGE sql IMMUTABLE
AS $$ SELECT CASE WHEN state[2] = 0 THEN NULL ELSE round(state[1] / state[2], 2) END $$;

CREATE AGGREGATE sample_avg(numeric) (
    SFUNC = sample_avg_step,
    STYPE = numeric[],
    FINALFUNC = sample_avg_final,
    INITCOND = '{0,0}'
);

-- 使用例
SELECT sample_avg(x) FROM (VALUES (1), (2), (4), (NULL)) AS t(x);
