-- ファンクションのサンプル

-- 1. 値を一つ返すファンクション (SQL)
CREATE FUNCTION sample_add(a integer, b integer DEFAULT 1)
RETURNS integer
LANGUAGE sql IMMUTABLE
AS $$ SELECT a + b $$;

-- 2. 集合を返すファンクション (SETOF)
CREATE FUNCTION sample_series(n integer)
RETURNS SETOF integer
LANGUAGE sql
AS $$ SELECT generate_series(1, n) $$;

-- 3. 表を返すファンクション (RETURNS TABLE)
CREATE FUNCTION sample_table(n integer)
RETURNS TABLE(no integer, label text)
LANGUAGE plpgsql
AS $$
BEGIN
    FOR i IN 1..n LOOP
        no := i;
        label := '行' || i;
        RETURN NEXT;
    END LOOP;
END;
$$;

-- 4. OUT 引数と可変長引数 (VARIADIC)
CREATE FUNCTION sample_sum(VARIADIC v integer[], OUT total integer, OUT items integer)
LANGUAGE sql
AS $$ SELECT sum(x)::integer, count(*)::integer FROM unnest(v) x $$;

-- 呼び出し例
SELECT sample_add(2), sample_add(2, 3);
SELECT * FROM sample_series(3);
SELECT * FROM sample_table(2);
SELECT * FROM sample_sum(1, 2, 3);
