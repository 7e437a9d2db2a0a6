-- partitions
-- s.pr by range with a key, a CHECK, an index and a row trigger; its partitions: s.pr_2023
-- with an index and a statement trigger, s.pr_2024 divided by list, the default s.pr_def,
-- s.pr_2025 made alone and attached, s.pr_old detached; s.pl by list, s.ph by hash; s.child
-- of two parents; a chain of 102 inherited tables in schema deep; a trigger function in f.
CREATE SCHEMA IF NOT EXISTS s;
CREATE SCHEMA f;
CREATE SCHEMA deep;
CREATE FUNCTION f.tf() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NEW; END$$;
CREATE FUNCTION f.st() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$;

CREATE TABLE s.pr (
    id integer NOT NULL,
    region text NOT NULL,
    "Amount it's" numeric CONSTRAINT pr_amount_chk CHECK ("Amount it's" >= 0),
    CONSTRAINT pr_pk PRIMARY KEY (id, region)
) PARTITION BY RANGE (id);
CREATE INDEX pr_region_idx ON s.pr (region, id);
CREATE TRIGGER pr_row BEFORE INSERT ON s.pr FOR EACH ROW EXECUTE FUNCTION f.tf();

CREATE TABLE s.pr_2023 PARTITION OF s.pr FOR VALUES FROM (2023) TO (2024);
CREATE INDEX pr_2023_expr ON s.pr_2023 (lower(region), id);
CREATE TRIGGER t1 AFTER INSERT ON s.pr_2023 FOR EACH STATEMENT EXECUTE FUNCTION f.st();

CREATE TABLE s.pr_2024 PARTITION OF s.pr FOR VALUES FROM (2024) TO (2025) PARTITION BY LIST (region);
CREATE TABLE s.pr_2024_east PARTITION OF s.pr_2024 FOR VALUES IN ('east');
CREATE TABLE s.pr_2024_west PARTITION OF s.pr_2024 FOR VALUES IN ('west');

CREATE TABLE s.pr_def PARTITION OF s.pr DEFAULT;

CREATE TABLE s.pr_2025 (id integer NOT NULL, region text NOT NULL, "Amount it's" numeric CONSTRAINT pr_amount_chk CHECK ("Amount it's" >= 0));
CREATE INDEX pr_2025_custom ON s.pr_2025 (region, id);
ALTER TABLE s.pr ATTACH PARTITION s.pr_2025 FOR VALUES FROM (2025) TO (2026);

CREATE TABLE s.pr_old PARTITION OF s.pr FOR VALUES FROM (2000) TO (2023);
ALTER TABLE s.pr DETACH PARTITION s.pr_old;

CREATE TABLE s.pl (id integer, kind text) PARTITION BY LIST (kind);
CREATE TABLE s.pl_a PARTITION OF s.pl FOR VALUES IN ('a', 'A');
CREATE TABLE s.pl_b PARTITION OF s.pl FOR VALUES IN ('b');

CREATE TABLE s.ph (id integer) PARTITION BY HASH (id);
CREATE TABLE s.ph_0 PARTITION OF s.ph FOR VALUES WITH (MODULUS 2, REMAINDER 0);
CREATE TABLE s.ph_1 PARTITION OF s.ph FOR VALUES WITH (MODULUS 2, REMAINDER 1);

CREATE TABLE s.p1 (a integer);
CREATE TABLE s.p2 (b text);
CREATE TABLE s.p1_sib () INHERITS (s.p1);
CREATE TABLE s.child (c integer) INHERITS (s.p1, s.p2);

CREATE TABLE deep.c0 (id integer);
DO $$
BEGIN
    FOR i IN 1..102 LOOP
        EXECUTE format('CREATE TABLE deep.%I () INHERITS (deep.%I)', 'c' || i, 'c' || (i - 1));
    END LOOP;
END
$$;
